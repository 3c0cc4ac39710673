// The .Call routines behind the exported R functions, and the argument
// checks that the R functions share.
//
// These routines are the package's hot path from R: each checks its
// arguments in C++, allocates its result and nothing else (integer times
// are converted a few at a time, not copied whole), and runs the kernel in
// ranges with a check for an interrupt between them. A short call holds no
// Rcpp handle and enters no unwind protection: those cost more than the
// work.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <cmath>
#include <cstring>

#include "core/kernels.h"
#include "upfirdn_vectors.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

// What an argument must be, and how it fails: code, name in R
// (R/checks.R reads both tables from tolmaven_argument_codes at load).
#define TOLMAVEN_ARGUMENT_KINDS(X)                                     \
  X(kNumericVector, 1, "numeric_vector") /* double or integer */      \
  X(kRolloff, 2, "rolloff")              /* one number from 0 to 1 */ \
  X(kCount, 3, "count")        /* one finite whole number, >= 1 */    \
  X(kNumber, 4, "number")      /* one finite number */                \
  X(kSignal, 5, "signal")      /* double, integer, logical, complex */ \
  X(kTaps, 6, "taps")          /* as kSignal, at least one element */
#define TOLMAVEN_PROBLEMS(X)                                         \
  X(kFine, 0, "fine")                                                \
  X(kType, 1, "type")                                                \
  X(kLength, 2, "length")                                            \
  X(kValue, 3, "value")                                              \
  X(kTooLong, 4, "too_long") /* a result too long for R */

#define TOLMAVEN_ENUMERATOR(name, code, r_name) name = code,
enum Want { TOLMAVEN_ARGUMENT_KINDS(TOLMAVEN_ENUMERATOR) };
enum Problem { TOLMAVEN_PROBLEMS(TOLMAVEN_ENUMERATOR) };
#undef TOLMAVEN_ENUMERATOR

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

// Element 0 of a plain numeric x as a double (NA stays NA). The _ELT
// accessors read a compact sequence without expanding it.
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

// c(position, problem) for the R function to word. Only plain values are
// alive here, so an allocation failure may jump straight back to R.
SEXP bad_argument(int position, int problem) {
  SEXP code = Rf_allocVector(INTSXP, 2);
  INTEGER(code)[0] = position;
  INTEGER(code)[1] = problem;
  return code;
}

// The first of the arguments that fails what it must be, or NULL.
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

// Elements per batch converted to doubles on the stack.
constexpr R_xlen_t kBatch = 2048;

// Elements from .. from + count - 1 of the double, integer or logical x,
// as doubles.
struct Region {
  SEXP x;
  R_xlen_t from;
  R_xlen_t count;
  double* out;
};

// An ALTREP vector's own method may run R code or expand the vector, so
// it runs under the unwind protection (R_CheckUserInterrupt aside, the
// only call here that may raise an R error).
SEXP read_region(void* data) {
  const Region& r = *static_cast<Region*>(data);
  if (TYPEOF(r.x) == REALSXP) {
    REAL_GET_REGION(r.x, r.from, r.count, r.out);
    return R_NilValue;
  }
  int ints[kBatch];  // NA_LOGICAL is NA_INTEGER
  if (TYPEOF(r.x) == LGLSXP) {
    LOGICAL_GET_REGION(r.x, r.from, r.count, ints);
  } else {
    INTEGER_GET_REGION(r.x, r.from, r.count, ints);
  }
  for (R_xlen_t i = 0; i < r.count; ++i) {
    r.out[i] = ints[i] == NA_INTEGER ? NA_REAL : ints[i];
  }
  return R_NilValue;
}

void read_doubles(Region region) {
  if (ALTREP(region.x)) {
    Rcpp::unwindProtect(read_region, &region);
  } else {
    read_region(&region);
  }
}

// fill(in, count, out) over the elements of the plain numeric x as
// doubles, into y. A double vector is read where it lies; an integer
// vector, or an ALTREP one such as the compact sequence 1:n, is converted
// a batch at a time, so that it is neither copied whole nor expanded.
template <typename Fill>
void over_doubles(SEXP x, double* y, Fill fill) {
  const R_xlen_t n = Rf_xlength(x);
  if (TYPEOF(x) == REALSXP && !ALTREP(x)) {
    const double* in = REAL(x);
    in_ranges(n, kCheckedRange, [&](R_xlen_t first, R_xlen_t count) {
      fill(in + first, count, y + first);
    });
    return;
  }
  in_ranges(n, kCheckedRange, [&](R_xlen_t first, R_xlen_t count) {
    double batch[kBatch];
    for (R_xlen_t b = first; b < first + count; b += kBatch) {
      const R_xlen_t size = std::min(kBatch, first + count - b);
      read_doubles(Region{x, b, size, batch});
      fill(batch, size, y + b);
    }
  });
}

// A new double vector of x's length, filled by fill, with x's names,
// dim and dimnames, as R's math functions keep them. Nothing alive here
// has a destructor, so an R error while allocating or setting attributes
// may jump straight back to R; an interrupt between ranges arrives as
// Rcpp::LongjumpException for the caller's END_RCPP, and R's jump then
// drops the protection.
template <typename Fill>
SEXP elementwise(SEXP x, Fill fill) {
  SEXP out = PROTECT(new_result_vector(REALSXP, Rf_xlength(x)));
  over_doubles(x, REAL(out), fill);
  if (ATTRIB(x) != R_NilValue) {
    // dim first: dimnames need it.
    for (SEXP attr : {R_DimSymbol, R_DimNamesSymbol, R_NamesSymbol}) {
      SEXP value = Rf_getAttrib(x, attr);
      if (value != R_NilValue) Rf_setAttrib(out, attr, value);
    }
  }
  UNPROTECT(1);
  return out;
}

SEXP checked_pulse(decltype(&core::rcosine) pulse, SEXP t, SEXP alpha,
                  SEXP T) {
  BEGIN_RCPP
  if (SEXP bad = first_bad({{t, kNumericVector}, {alpha, kRolloff},
                            {T, kCount}})) {
    return bad;
  }
  const double a = first_value(alpha);
  const double period = first_value(T);
  return elementwise(t, [=](const double* in, R_xlen_t n, double* out) {
    pulse(in, n, a, period, out);
  });
  END_RCPP
}

// The pulse shape a single string names in full: 1 for the raised cosine,
// 0 for its square root, -1 for anything else (an abbreviation, a wrong
// value), which the R function resolves or words itself. Comparing here
// spares the shortest calls the cost of doing it in R.
int named_shape(SEXP shape) {
  if (TYPEOF(shape) != STRSXP || XLENGTH(shape) != 1 || ATTRIB(shape) != R_NilValue) {
    return -1;
  }
  SEXP name = STRING_ELT(shape, 0);
  if (name == NA_STRING) return -1;
  if (std::strcmp(CHAR(name), "normal") == 0) return 1;
  return std::strcmp(CHAR(name), "sqrt") == 0 ? 0 : -1;
}

}  // namespace
}  // namespace tolmaven

extern "C" {

SEXP tolmaven_rcosine_checked(SEXP t, SEXP alpha, SEXP T) {
  return tolmaven::checked_pulse(tolmaven::core::rcosine, t, alpha, T);
}

SEXP tolmaven_sqrtrcosine_checked(SEXP t, SEXP alpha, SEXP T) {
  return tolmaven::checked_pulse(tolmaven::core::sqrtrcosine, t, alpha, T);
}

// The shape is checked first, as the 4th argument: any shape but one
// named in full is reported for the R function to resolve.
SEXP tolmaven_pulse_checked(SEXP t, SEXP alpha, SEXP sps, SEXP shape) {
  const int normal = tolmaven::named_shape(shape);
  if (normal < 0) return tolmaven::bad_argument(4, tolmaven::kValue);
  return tolmaven::checked_pulse(normal ? tolmaven::core::accurate_rcosine
                                        : tolmaven::core::accurate_sqrtrcosine,
                                 t, alpha, sps);
}

SEXP tolmaven_sinc_checked(SEXP x) {
  BEGIN_RCPP
  if (SEXP bad = tolmaven::first_bad({{x, tolmaven::kNumericVector}})) {
    return bad;
  }
  return tolmaven::elementwise(x, tolmaven::core::sinc);
  END_RCPP
}

// upfirdn(): x and h as double or complex vectors where they lie, logical
// and integer ones converted to new double vectors (with their dim and
// dimnames) a range at a time, so that an interrupt stops the conversion
// too. Only PROTECT holds the converted vectors, no C++ object: an R error
// raised straight from an allocation here leaves nothing preserved, and R
// drops the protection when its jump passes. `method` is Method's code,
// from upfirdn()'s own check of its choice.
SEXP tolmaven_upfirdn_checked(SEXP x, SEXP h, SEXP up, SEXP down,
                              SEXP method) {
  BEGIN_RCPP
  if (SEXP bad = tolmaven::first_bad({{x, tolmaven::kSignal},
                                      {h, tolmaven::kTaps},
                                      {up, tolmaven::kCount},
                                      {down, tolmaven::kCount}})) {
    return bad;
  }
  const auto as_values = [](SEXP v) -> SEXP {
    if (TYPEOF(v) == REALSXP || TYPEOF(v) == CPLXSXP) return tolmaven::materialized(v);
    return tolmaven::elementwise(v, [](const double* in, R_xlen_t n, double* out) {
      std::copy(in, in + n, out);
    });
  };
  SEXP signal = PROTECT(as_values(x));
  SEXP taps = PROTECT(as_values(h));
  SEXP out = tolmaven::upfirdn_values(
      signal, taps, tolmaven::first_value(up), tolmaven::first_value(down),
      true, static_cast<tolmaven::Method>(Rf_asInteger(method)));
  UNPROTECT(2);
  if (out == R_NilValue) return tolmaven::bad_argument(1, tolmaven::kTooLong);
  return out;
  END_RCPP
}

// pulse_taps() of R, on arguments it has checked: the taps, or the
// design's TapsOutcome as an integer for R to word.
SEXP tolmaven_pulse_taps(SEXP alpha, SEXP span, SEXP sps, SEXP shape,
                         SEXP scale, SEXP offset) {
  BEGIN_RCPP
  int outcome = 0;
  SEXP taps = tolmaven::design_taps(
      Rf_asReal(alpha), Rf_asInteger(span), Rf_asInteger(sps),
      Rf_asInteger(shape), Rf_asInteger(scale), Rf_asReal(offset), outcome);
  // Only a refused design allocates here, with nothing to protect.
  if (taps == R_NilValue) return Rf_ScalarInteger(outcome);
  return taps;
  END_RCPP
}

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
