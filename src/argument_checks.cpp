// The argument checks that the .Call routines behind the exported R
// functions share (argument_checks.h); the routine that hands every code of
// core/codes.h to R, and the one that checks an argument for R.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include "argument_checks.h"
#include "call_routines.h"
#include "core/stream_filter.h"

#include <cmath>
#include <cstddef>

namespace tolmaven {
namespace {

// A code and its name in R.
struct Code {
  int code;
  const char* name;
};

// A table of codes and its name in R.
struct CodeTable {
  const char* name;
  const Code* codes;
  std::size_t n;
};

// The rows of each table of core/codes.h, and the tables.
#define TOLMAVEN_CODE_ROW(name, code, r_name) {code, r_name},
#define TOLMAVEN_CODE_ROWS(table, type, rows) \
  const Code table##_codes[] = {rows(TOLMAVEN_CODE_ROW)};
TOLMAVEN_CODE_TABLES(TOLMAVEN_CODE_ROWS)
#undef TOLMAVEN_CODE_ROWS
#undef TOLMAVEN_CODE_ROW
#define TOLMAVEN_CODE_TABLE(table, type, rows) \
  {#table, table##_codes, sizeof table##_codes / sizeof *table##_codes},
const CodeTable code_tables[] = {TOLMAVEN_CODE_TABLES(TOLMAVEN_CODE_TABLE)};
#undef TOLMAVEN_CODE_TABLE

// The table as a named integer vector. Only plain values are alive here,
// so an allocation failure may jump straight back to R.
SEXP named_codes(const CodeTable& table) {
  SEXP values = PROTECT(Rf_allocVector(INTSXP, table.n));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, table.n));
  for (std::size_t i = 0; i < table.n; ++i) {
    INTEGER(values)[i] = table.codes[i].code;
    SET_STRING_ELT(names, i, Rf_mkChar(table.codes[i].name));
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
  if (want == core::kSignal || want == core::kTapVector) {
    if (!is_plain_signal(x)) return core::kType;
    return want == core::kTapVector && Rf_xlength(x) == 0 ? core::kLength : core::kFine;
  }
  if (!is_plain_numeric(x)) return core::kType;
  if (want == core::kNumericVector) return core::kFine;
  if (Rf_xlength(x) != 1) return core::kLength;
  const double v = first_value(x);
  switch (want) {
    case core::kRolloff:
      return v >= 0.0 && v <= 1.0 ? core::kFine : core::kValue;
    case core::kCount:
      return std::isfinite(v) && v >= 1.0 && v == std::trunc(v) ? core::kFine
                                                                 : core::kValue;
    case core::kStreamFactor:
      return v >= 1.0 && v <= static_cast<double>(core::kMaxStreamFactor) &&
                     v == std::trunc(v)
                 ? core::kFine
                 : core::kValue;
    case core::kNumber:
      return std::isfinite(v) ? core::kFine : core::kValue;
  }
  return core::kType;
}

SEXP bad_argument(int position, int problem) {
  SEXP code = Rf_allocVector(INTSXP, 2);
  INTEGER(code)[0] = position;
  INTEGER(code)[1] = problem;
  return code;
}

SEXP too_long(int position, int limit, double value) {
  SEXP code = PROTECT(Rf_allocVector(INTSXP, 3));
  INTEGER(code)[0] = position;
  INTEGER(code)[1] = core::kTooLong;
  INTEGER(code)[2] = limit;
  Rf_setAttrib(code, Rf_install("value"), Rf_ScalarReal(value));
  UNPROTECT(1);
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

// Every table of core/codes.h as a list of named integer vectors:
// list(kind = c(numeric_vector = 1L, ...), problem = c(fine = 0L, ...), ...).
// Only plain values are alive here, so an allocation failure may jump
// straight back to R.
SEXP tolmaven_codes(void) {
  const auto& tables = tolmaven::code_tables;
  const std::size_t n = sizeof tables / sizeof *tables;
  SEXP list = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, n));
  for (std::size_t i = 0; i < n; ++i) {
    SET_VECTOR_ELT(list, i, tolmaven::named_codes(tables[i]));
    SET_STRING_ELT(names, i, Rf_mkChar(tables[i].name));
  }
  Rf_setAttrib(list, R_NamesSymbol, names);
  UNPROTECT(2);
  return list;
}

SEXP tolmaven_check_argument(SEXP x, SEXP want) {
  return Rf_ScalarInteger(tolmaven::problem_with(x, Rf_asInteger(want)));
}

}  // extern "C"
