// The .Call routines of upfirdn: R's upfirdn(), which checks its own
// arguments (argument_checks.h), and any range of upfirdn's outputs, each
// output the same sum as in the whole result, so that pieces computed
// apart join into the same bits (the split jobs, resample()).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "argument_checks.h"
#include "call_routines.h"
#include "core/kernels.h"
#include "elementwise.h"
#include "r_safe.h"
#include "upfirdn_vectors.h"

namespace {

bool is_values(SEXP v) { return TYPEOF(v) == REALSXP || TYPEOF(v) == CPLXSXP; }

// A single whole number of at least `least`, as a double; NaN otherwise.
double whole_number(SEXP v, double least) {
  if ((TYPEOF(v) != REALSXP && TYPEOF(v) != INTSXP) || Rf_xlength(v) != 1) {
    return NAN;
  }
  const double d = Rf_asReal(v);
  return std::isfinite(d) && d >= least && d == std::trunc(d) ? d : NAN;
}

}  // namespace

extern "C" SEXP tolmaven_upfirdn_range(SEXP x, SEXP h, SEXP up, SEXP down,
                                       SEXP first, SEXP count) {
  BEGIN_RCPP
  const double u = whole_number(up, 1), d = whole_number(down, 1);
  const double from = whole_number(first, 0), size = whole_number(count, 0);
  if (!is_values(x) || !is_values(h) || Rf_xlength(h) == 0 || std::isnan(u) ||
      std::isnan(d) || std::isnan(from) || std::isnan(size)) {
    Rcpp::stop("upfirdn range: bad arguments");
  }
  const bool matrix = Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const double cols = matrix ? Rf_ncols(x) : 1;
  const std::size_t length = tolmaven::core::upfirdn_length(
      rows, Rf_xlength(h), tolmaven::core::whole_factor(u),
      tolmaven::core::whole_factor(d));
  if (length == std::size_t(-1) || from + size > static_cast<double>(length) ||
      size * cols > static_cast<double>(R_XLEN_T_MAX) ||
      (matrix && size > INT_MAX)) {
    Rcpp::stop("upfirdn range: outputs %.0f .. %.0f are not in the result",
               from, from + size - 1);
  }
  return tolmaven::upfirdn_result_range(tolmaven::materialized(x),
                                        tolmaven::materialized(h), u, d, true,
                                        static_cast<R_xlen_t>(from),
                                        static_cast<R_xlen_t>(size));
  END_RCPP
}

// upfirdn(): x and h as double or complex vectors where they lie, logical
// and integer ones converted to new double vectors (with their dim and
// dimnames) a range at a time, so that an interrupt stops the conversion
// too. Only PROTECT holds the converted vectors, no C++ object: an R error
// raised straight from an allocation here leaves nothing preserved, and R
// drops the protection when its jump passes. `method` is Method's code,
// from upfirdn()'s own check of its choice.
extern "C" SEXP tolmaven_upfirdn_checked(SEXP x, SEXP h, SEXP up, SEXP down,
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
  SEXP out = tolmaven::upfirdn_result(
      signal, taps, tolmaven::first_value(up), tolmaven::first_value(down),
      true, static_cast<tolmaven::Method>(Rf_asInteger(method)));
  UNPROTECT(2);
  if (out == R_NilValue) return tolmaven::bad_argument(1, tolmaven::kTooLong);
  return out;
  END_RCPP
}
