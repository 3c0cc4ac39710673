// upfirdn on R vectors, the work behind R's upfirdn(), the stateful
// filter's and the jobs' ranges, and the C++ API's functions: the core's
// kernels (core/kernels.h) or its FFT filter (core/fft_filter.h) into a new
// R vector, in ranges with a check for an interrupt between them.
#ifndef TOLMAVEN_UPFIRDN_VECTORS_H
#define TOLMAVEN_UPFIRDN_VECTORS_H

#include <Rcpp.h>

#include <stdexcept>

#include "core/codes.h"

namespace tolmaven {

// Where the FFT path cannot make its buffers and plans (memory): the R
// functions' routines report it for R to word, and a native caller's
// refusal carries its message.
struct FftBuffersShort : std::runtime_error {
  FftBuffersShort() : std::runtime_error("upfirdn: not enough memory for the FFT's buffers") {}
};

// upfirdn of the double or complex vector x (a matrix column by column
// when by_column, keeping its column names) with the double or complex
// taps h, for whole up and down of at least 1, by the method (the exact
// sums, FFTs, or FFTs where they are expected to be faster): a new double vector, or a
// complex one when x or h is complex. R_NilValue when the result would be
// too long for R. Between ranges of about a millisecond of work it lets R
// check for an interrupt. A failed allocation or an interrupt leaves as
// Rcpp::LongjumpException, holding nothing.
SEXP upfirdn_result(SEXP x, SEXP h, double up, double down, bool by_column,
                    core::Method method);

// Which limit of R's (core::LengthLimit) that result passes, 0 for none;
// `value` then the span (n - 1) * up + m, the rows or the elements that
// pass it.
int upfirdn_limit(SEXP x, SEXP h, double up, double down, bool by_column,
                  double& value);

// Outputs first .. first + count - 1 of the same (of each column, into a
// matrix of count rows), for a range inside the result. Through FFTs, a
// range's outputs are within the FFT's error bound of its exact sums, not
// the bits of the same outputs of the whole result.
SEXP upfirdn_result_range(SEXP x, SEXP h, double up, double down, bool by_column,
                          R_xlen_t first, R_xlen_t count,
                          core::Method method = core::kDirect);

}  // namespace tolmaven

#endif
