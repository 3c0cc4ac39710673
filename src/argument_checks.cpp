// The argument checks that the .Call routines behind the exported R
// functions share (argument_checks.h), and the routines that hand their
// codes to R and check one argument for it.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include "argument_checks.h"
#include "call_routines.h"

#include <cmath>

namespace tolmaven {
namespace {

// A code and its name in R.
struct Code {
  int code;
  const char* name;
};

// The codes as a named integer vector. Only plain values are alive here,
// so an allocation failure may jump straight back to R.
SEXP named_codes(const Code* codes, std::size_t n) {
  SEXP values = PROTECT(Rf_allocVector(INTSXP, n));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, n));
  for (std::size_t i = 0; i < n; ++i) {
    INTEGER(values)[i] = codes[i].code;
    SET_STRING_ELT(names, i, Rf_mkChar(codes[i].name));
  }
  Rf_setAttrib(values, R_NamesSymbol, names);
  UNPROTECT(2);
  return values;
}

// Double or integer, and not of a class whose stored numbers are not its
// values: factors (level codes), dates and times, time differences (their
// units) and bit64's integer64 (64-bit integers in the bits of a double).
// These are what is.numeric() refuses, and integer64, which it does not.
bool has_plain_values(SEXP x) {
  if (!OBJECT(x)) return true;
  static const char* const refused[] = {"factor", "Date", "POSIXt",
                                        "difftime", "integer64"};
  for (const char* cls : refused) {
    if (Rf_inherits(x, cls)) return false;
  }
  return true;
}

bool is_plain_numeric(SEXP x) {
  return (TYPEOF(x) == REALSXP || TYPEOF(x) == INTSXP) && has_plain_values(x);
}

// A signal or taps for upfirdn: numbers as is_plain_numeric(), logical
// values (which R converts to 0 and 1) or complex numbers.
bool is_plain_signal(SEXP x) {
  return TYPEOF(x) == LGLSXP || TYPEOF(x) == CPLXSXP ? has_plain_values(x)
                                                     : is_plain_numeric(x);
}

}  // namespace

double first_value(SEXP x) {
  if (TYPEOF(x) == REALSXP) return REAL_ELT(x, 0);
  const int v = INTEGER_ELT(x, 0);
  return v == NA_INTEGER ? NA_REAL : v;
}

int problem_with(SEXP x, int want) {
  if (want == kSignal || want == kTaps) {
    if (!is_plain_signal(x)) return kType;
    return want == kTaps && Rf_xlength(x) == 0 ? kLength : kFine;
  }
  if (!is_plain_numeric(x)) return kType;
  if (want == kNumericVector) return kFine;
  if (Rf_xlength(x) != 1) return kLength;
  const double v = first_value(x);
  switch (want) {
    case kRolloff:
      return v >= 0.0 && v <= 1.0 ? kFine : kValue;
    case kCount:
      return std::isfinite(v) && v >= 1.0 && v == std::trunc(v) ? kFine
                                                                 : kValue;
    case kNumber:
      return std::isfinite(v) ? kFine : kValue;
  }
  return kType;
}

SEXP bad_argument(int position, int problem) {
  SEXP code = Rf_allocVector(INTSXP, 2);
  INTEGER(code)[0] = position;
  INTEGER(code)[1] = problem;
  return code;
}

SEXP first_bad(std::initializer_list<std::pair<SEXP, int>> args) {
  int position = 1;
  for (const auto& arg : args) {
    if (int problem = problem_with(arg.first, arg.second)) {
      return bad_argument(position, problem);
    }
    ++position;
  }
  return NULL;
}

}  // namespace tolmaven

extern "C" {

// list(kind = c(numeric_vector = 1L, ...), problem = c(fine = 0L, ...)).
SEXP tolmaven_argument_codes(void) {
#define TOLMAVEN_CODE(name, code, r_name) {code, r_name},
  static const tolmaven::Code kinds[] = {TOLMAVEN_ARGUMENT_KINDS(TOLMAVEN_CODE)};
  static const tolmaven::Code problems[] = {TOLMAVEN_PROBLEMS(TOLMAVEN_CODE)};
#undef TOLMAVEN_CODE
  SEXP codes = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(codes, 0, tolmaven::named_codes(kinds, sizeof kinds / sizeof *kinds));
  SET_VECTOR_ELT(codes, 1, tolmaven::named_codes(problems, sizeof problems / sizeof *problems));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(names, 0, Rf_mkChar("kind"));
  SET_STRING_ELT(names, 1, Rf_mkChar("problem"));
  Rf_setAttrib(codes, R_NamesSymbol, names);
  UNPROTECT(2);
  return codes;
}

SEXP tolmaven_check_argument(SEXP x, SEXP want) {
  return Rf_ScalarInteger(tolmaven::problem_with(x, Rf_asInteger(want)));
}

}  // extern "C"
