// sinc, conv and upfirdn on R vectors: the functions of the C++ API and
// the work behind upfirdn(), around the core's buffer kernels
// (core/kernels.h), in ranges with a check for an interrupt between them.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/kernels.h"
#include "r_functions.h"
#include "r_safe.h"

namespace tolmaven {

static_assert(core::kMaxLength == static_cast<std::size_t>(R_XLEN_T_MAX),
              "the core's longest result is R's longest vector");

namespace {

// The double or complex elements of a plain vector, as doubles.
double* doubles_of(SEXP v) {
  return TYPEOF(v) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(v)) : REAL(v);
}

// The shape of upfirdn's result: len rows for each of cols columns of x,
// a matrix with x's column names when matrix is set.
struct ResultShape {
  SEXP x;
  SEXPTYPE type;
  R_xlen_t len;
  R_xlen_t cols;
  bool matrix;
};

// The result vector with its dim and dimnames, for Rcpp::unwindProtect:
// each allocation here may raise an R error.
SEXP new_result(void* data) {
  const ResultShape& shape = *static_cast<ResultShape*>(data);
  SEXP out = PROTECT(new_result_vector(shape.type, shape.len * shape.cols));
  if (shape.matrix) {
    SEXP dim = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = static_cast<int>(shape.len);
    INTEGER(dim)[1] = static_cast<int>(shape.cols);
    Rf_setAttrib(out, R_DimSymbol, dim);
    SEXP names = Rf_getAttrib(shape.x, R_DimNamesSymbol);
    if (names != R_NilValue && VECTOR_ELT(names, 1) != R_NilValue) {
      SEXP kept = PROTECT(Rf_allocVector(VECSXP, 2));
      SET_VECTOR_ELT(kept, 1, VECTOR_ELT(names, 1));
      Rf_setAttrib(out, R_DimNamesSymbol, kept);
      UNPROTECT(1);
    }
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return out;
}

}  // namespace

// Every call into R here that may raise an R error runs under the unwind
// protection, so a failed allocation or an interrupt unwinds the callers'
// C++ frames (a native client's among them) as Rcpp::LongjumpException.
SEXP upfirdn_values(SEXP x, SEXP h, double up, double down, bool by_column) {
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const R_xlen_t cols = matrix ? Rf_ncols(x) : 1;
  const std::size_t length = core::upfirdn_length(rows, Rf_xlength(h), core::whole_factor(up),
                                                   core::whole_factor(down));
  if (length == std::size_t(-1) ||
      static_cast<double>(length) * cols > static_cast<double>(R_XLEN_T_MAX) ||
      (matrix && length > static_cast<std::size_t>(INT_MAX))) {
    return R_NilValue;
  }
  return upfirdn_range_values(x, h, up, down, by_column, 0,
                              static_cast<R_xlen_t>(length));
}

SEXP upfirdn_range_values(SEXP x, SEXP h, double up, double down,
                          bool by_column, R_xlen_t first, R_xlen_t count) {
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const bool h_complex = TYPEOF(h) == CPLXSXP;
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const R_xlen_t cols = matrix ? Rf_ncols(x) : 1;
  const R_xlen_t m = Rf_xlength(h);
  ResultShape shape{x, static_cast<SEXPTYPE>(x_complex || h_complex ? CPLXSXP : REALSXP),
                    count, cols, matrix};
  Rcpp::Shield<SEXP> out(Rcpp::unwindProtect(new_result, &shape));
  const double* xs = doubles_of(x);
  const double* hs = doubles_of(h);
  double* y = doubles_of(out);
  const R_xlen_t x_doubles = x_complex ? 2 : 1;
  const R_xlen_t y_doubles = x_complex || h_complex ? 2 : 1;
  // Outputs per range: each takes about m / up products per double it
  // holds, twice that with complex taps.
  const double work = std::ceil(m / up) * y_doubles * (h_complex ? 2 : 1);
  const R_xlen_t per_range = std::max<R_xlen_t>(
      core::kBlockOutputs, static_cast<R_xlen_t>(kConvWork / std::max(1.0, work)));
  in_ranges(count * cols, per_range, [=](R_xlen_t at, R_xlen_t size) {
    // The range may cross from one column into the next.
    while (size > 0) {
      const R_xlen_t col = at / count;
      const R_xlen_t k = at % count;
      const R_xlen_t run = std::min(size, count - k);
      core::upfirdn(xs + col * rows * x_doubles, rows, x_complex, hs, m,
                    h_complex, up, down, first + k, run, y + at * y_doubles);
      at += run;
      size -= run;
    }
  });
  return out;
}

namespace native {

namespace {

// upfirdn of double or complex vectors for native callers.
SEXP checked_upfirdn(SEXP x, SEXP h, int up, int down) {
  if (up < 1 || down < 1) {
    throw Rcpp::exception("upfirdn: `up` and `down` must be at least 1", false);
  }
  if (Rf_xlength(h) == 0) {
    throw Rcpp::exception("upfirdn: `h` must have at least one tap", false);
  }
  SEXP out = upfirdn_values(materialized(x), materialized(h), up, down, false);
  if (out == R_NilValue) {
    throw Rcpp::exception("upfirdn: the result would be too long for R", false);
  }
  return out;
}

}  // namespace

Rcpp::NumericVector upfirdn(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int up, int down) {
  return Rcpp::NumericVector(checked_upfirdn(x, h, up, down));
}

SEXP upfirdn_complex(SEXP x, SEXP h, int up, int down) {
  if (TYPEOF(x) != CPLXSXP && TYPEOF(h) != CPLXSXP) {
    throw Rcpp::exception("upfirdn: neither `x` nor `h` is complex", false);
  }
  return checked_upfirdn(x, h, up, down);
}

}  // namespace native
}  // namespace tolmaven

Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const R_xlen_t n = x.size();
  Rcpp::NumericVector out = tolmaven::unfilled(n);
  const double* in = x.begin();
  double* values = out.begin();
  tolmaven::in_ranges(n, tolmaven::kSincRange,
                      [=](R_xlen_t first, R_xlen_t count) {
                        tolmaven::core::sinc(in + first, count, values + first);
                      });
  return out;
}

Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  const R_xlen_t n = x.size();
  const R_xlen_t m = h.size();
  const R_xlen_t len = static_cast<R_xlen_t>(tolmaven::core::conv_length(n, m));
  Rcpp::NumericVector out = tolmaven::unfilled(len);
  // Whole blocks of outputs per range, about kConvWork multiply-adds.
  const R_xlen_t per_range =
      std::max<R_xlen_t>(1, tolmaven::kConvWork / std::max<R_xlen_t>(m, 1) /
                                tolmaven::core::kBlockOutputs) * tolmaven::core::kBlockOutputs;
  const double* xs = x.begin();
  const double* hs = h.begin();
  double* y = out.begin();
  tolmaven::in_ranges(len, per_range, [=](R_xlen_t first, R_xlen_t count) {
    tolmaven::core::conv(xs, n, hs, m, first, count, y + first);
  });
  return out;
}
