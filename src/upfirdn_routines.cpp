// The .Call routine behind the stateful filter and the split jobs: any
// range of upfirdn's outputs, each output the same sum as in the whole
// result, so that pieces computed apart join into the same bits.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <climits>
#include <cmath>

#include "core/kernels.h"
#include "upfirdn_vectors.h"
#include "r_safe.h"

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
  return tolmaven::upfirdn_range_values(tolmaven::materialized(x),
                                        tolmaven::materialized(h), u, d, true,
                                        static_cast<R_xlen_t>(from),
                                        static_cast<R_xlen_t>(size));
  END_RCPP
}
