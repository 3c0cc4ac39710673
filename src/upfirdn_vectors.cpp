// upfirdn on R vectors (upfirdn_vectors.h), around the core's buffer
// kernels (core/kernels.h) and its FFT filter (core/fft_filter.h).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include "upfirdn_vectors.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/fft_filter.h"
#include "core/kernels.h"
#include "r_safe.h"

namespace tolmaven {

static_assert(core::kMaxLength == static_cast<std::size_t>(R_XLEN_T_MAX),
              "the core's longest result is R's longest vector");

namespace {

// The double or complex elements of a plain vector, as doubles.
double* doubles_of(SEXP v) {
  return TYPEOF(v) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(v)) : REAL(v);
}

// Outputs of an FFT filter per range: about a millisecond of transforms
// (kFftWork full-rate outputs times log2 of the block length), in whole
// rounds of one block of every branch, so that the ranges of a
// convolution start where its blocks start and leave none part-used.
R_xlen_t fft_range(const core::FftFilter& filter, std::size_t up,
                   std::size_t down, bool complex) {
  if (filter.block() == 0) return R_XLEN_T_MAX;
  const double block = static_cast<double>(filter.block());
  const double round = static_cast<double>(filter.block_outputs()) * up;
  const double wanted = kFftWork / std::log2(block) / (complex ? 2 : 1);
  const double full_rate = std::max(1.0, std::round(wanted / round)) * round;
  return static_cast<R_xlen_t>(std::ceil(full_rate / down));
}

// The operands and the shape of upfirdn's result: len rows for each of
// cols columns of x (rows samples each), a matrix with x's column names
// when matrix is set; complex when x or h is.
struct ResultShape {
  SEXP x;
  SEXPTYPE type;
  R_xlen_t len;
  R_xlen_t cols;
  bool matrix;
  bool x_complex;
  bool h_complex;
  R_xlen_t rows;
  // Doubles per sample of x and per output.
  R_xlen_t x_doubles() const { return x_complex ? 2 : 1; }
  R_xlen_t y_doubles() const { return type == CPLXSXP ? 2 : 1; }
};

ResultShape result_shape(SEXP x, SEXP h, bool by_column, R_xlen_t count) {
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const bool h_complex = TYPEOF(h) == CPLXSXP;
  const bool matrix = by_column && Rf_isMatrix(x);
  return ResultShape{x, static_cast<SEXPTYPE>(x_complex || h_complex ? CPLXSXP : REALSXP),
                     count, matrix ? Rf_ncols(x) : 1, matrix, x_complex, h_complex,
                     matrix ? Rf_nrows(x) : Rf_xlength(x)};
}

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

// Outputs first .. first + count - 1 of upfirdn (of each column of a
// matrix x) through FFTs. Each column's filter owns its FFTW buffers and
// plans, which its destructor frees however the loop is left, an interrupt
// included.
SEXP upfirdn_fft_range(SEXP x, SEXP h, double up, double down, bool by_column,
                       R_xlen_t first, R_xlen_t count) {
  ResultShape shape = result_shape(x, h, by_column, count);
  Rcpp::Shield<SEXP> out(Rcpp::unwindProtect(new_result, &shape));
  const R_xlen_t rows = shape.rows, cols = shape.cols;
  const bool x_complex = shape.x_complex, h_complex = shape.h_complex;
  const R_xlen_t x_doubles = shape.x_doubles(), y_doubles = shape.y_doubles();
  const std::size_t u = core::whole_factor(up), d = core::whole_factor(down);
  for (R_xlen_t col = 0; col < cols; ++col) {
    if (col > 0) check_interrupt();
    core::FftFilter filter(doubles_of(x) + col * rows * x_doubles, rows,
                           x_complex, doubles_of(h), Rf_xlength(h), h_complex,
                           u, d);
    if (!filter.ready()) throw FftBuffersShort();
    double* y = doubles_of(out) + col * count * y_doubles;
    in_ranges(count, fft_range(filter, u, d, y_doubles == 2), [&](R_xlen_t k, R_xlen_t size) {
      filter.run(first + k, size, y + k * y_doubles);
    });
  }
  return out;
}

// The same by the exact direct sums.
SEXP upfirdn_direct_range(SEXP x, SEXP h, double up, double down, bool by_column,
                          R_xlen_t first, R_xlen_t count) {
  const R_xlen_t m = Rf_xlength(h);
  ResultShape shape = result_shape(x, h, by_column, count);
  Rcpp::Shield<SEXP> out(Rcpp::unwindProtect(new_result, &shape));
  const R_xlen_t rows = shape.rows, cols = shape.cols;
  const bool x_complex = shape.x_complex, h_complex = shape.h_complex;
  const R_xlen_t x_doubles = shape.x_doubles(), y_doubles = shape.y_doubles();
  const double* xs = doubles_of(x);
  const double* hs = doubles_of(h);
  double* y = doubles_of(out);
  // Outputs per range: each takes about m / up products per double it
  // holds, twice that with complex taps. As in conv, whole blocks (of
  // every phase, where they fit): a range that ends inside a block leaves
  // its last outputs to the sums one output at a time.
  const double work = std::ceil(m / up) * y_doubles * (h_complex ? 2 : 1);
  const double outputs = std::max<double>(core::kBlockOutputs, kConvWork / std::max(1.0, work));
  const double phase_blocks = core::kBlockOutputs * up;
  const double unit = phase_blocks <= outputs ? phase_blocks : core::kBlockOutputs;
  const R_xlen_t per_range = static_cast<R_xlen_t>(std::floor(outputs / unit) * unit);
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

}  // namespace

// Every call into R here that may raise an R error runs under the unwind
// protection, so a failed allocation or an interrupt unwinds the callers'
// C++ frames (a native client's among them) as Rcpp::LongjumpException.
int upfirdn_limit(SEXP x, SEXP h, double up, double down, bool by_column,
                  double& value) {
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const double cols = matrix ? Rf_ncols(x) : 1;
  const R_xlen_t m = Rf_xlength(h);
  const std::size_t u = core::whole_factor(up), d = core::whole_factor(down);
  const std::size_t count = core::upfirdn_count(rows, m, u, d);
  // The span as R's arithmetic has it, which names it where it rounds
  // above 2^62; one that passes 2^62 by less than its rounding, with a
  // result R holds, is named after the rows and elements.
  const double span = (static_cast<double>(rows) - 1) * up + static_cast<double>(m);
  if (rows > 0 && (span > 0x1p62 || count == std::size_t(-1))) {
    value = span;
    return core::kSpanLimit;
  }
  if (matrix && count > static_cast<std::size_t>(INT_MAX)) {
    value = static_cast<double>(count);
    return core::kRowLimit;
  }
  if (static_cast<double>(count) * cols > static_cast<double>(R_XLEN_T_MAX)) {
    value = static_cast<double>(count) * cols;
    return core::kElementLimit;
  }
  if (core::upfirdn_length(rows, m, u, d) == std::size_t(-1)) {
    value = span;
    return core::kSpanLimit;
  }
  return 0;
}

SEXP upfirdn_result(SEXP x, SEXP h, double up, double down, bool by_column,
                    core::Method method) {
  double passed = 0;
  if (upfirdn_limit(x, h, up, down, by_column, passed) != 0) return R_NilValue;
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const std::size_t length = core::upfirdn_count(rows, Rf_xlength(h), core::whole_factor(up),
                                                  core::whole_factor(down));
  return upfirdn_result_range(x, h, up, down, by_column, 0, static_cast<R_xlen_t>(length),
                              method);
}

SEXP upfirdn_result_range(SEXP x, SEXP h, double up, double down, bool by_column,
                          R_xlen_t first, R_xlen_t count, core::Method method) {
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const bool x_complex = TYPEOF(x) == CPLXSXP, h_complex = TYPEOF(h) == CPLXSXP;
  const bool by_fft = core::fft_chosen(
      method, rows, Rf_xlength(h), core::whole_factor(up), core::whole_factor(down),
      x_complex, h_complex, doubles_of(x), Rf_xlength(x) * (x_complex ? 2 : 1),
      doubles_of(h), Rf_xlength(h) * (h_complex ? 2 : 1));
  return (by_fft ? upfirdn_fft_range : upfirdn_direct_range)(x, h, up, down, by_column,
                                                             first, count);
}

}  // namespace tolmaven
