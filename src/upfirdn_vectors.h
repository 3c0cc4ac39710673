// What the .Call routines behind the package's exported R functions share
// (the routines themselves are listed in call_routines.h).
//
// Unlike the kernels' own routines they check their arguments themselves,
// enter no random-number scope and keep the shape of their main argument.
// A bad argument is not an error here: the routine returns the integer
// pair c(position of the argument, problem) and the R function words the
// error, so that the messages live in one place. The codes of the kinds of
// argument and of the problems are handed to R once, at load
// (tolmaven_argument_codes).
#ifndef TOLMAVEN_UPFIRDN_VECTORS_H
#define TOLMAVEN_UPFIRDN_VECTORS_H

#include <Rcpp.h>

#include "call_routines.h"

namespace tolmaven {

// upfirdn of the double or complex vector x (a matrix column by column
// when by_column, keeping its column names) with the double or complex
// taps h, for whole up and down of at least 1: a new double vector, or a
// complex one when x or h is complex. R_NilValue when the result would be
// too long for R. Between ranges of about a millisecond of work it lets R
// check for an interrupt. A failed allocation or an interrupt leaves as
// Rcpp::LongjumpException, holding nothing.
// How upfirdn's outputs are computed: the exact direct sums, FFTs, or
// FFTs only where they are expected to be faster and every value is
// finite. The codes are those of R's `method` and of the C++ API.
enum class Method { kDirect = 0, kFft = 1, kAuto = 2 };

// Whether `code` is one of Method's codes.
inline bool is_method(int code) { return code >= 0 && code <= 2; }

SEXP upfirdn_values(SEXP x, SEXP h, double up, double down, bool by_column,
                    Method method);

// Outputs first .. first + count - 1 of the same (of each column, into a
// matrix of count rows), for a range inside the result.
SEXP upfirdn_range_values(SEXP x, SEXP h, double up, double down,
                          bool by_column, R_xlen_t first, R_xlen_t count);

namespace native {
// upfirdn of doubles for native callers (registered as "upfirdn"): an
// Rcpp::exception for up or down below 1, no taps or a result too long.
Rcpp::NumericVector upfirdn(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int up, int down);

// The same for a double or complex x and h, one of them complex at least:
// a new complex vector, unprotected.
SEXP upfirdn_complex(SEXP x, SEXP h, int up, int down);

// The accurate pulse of the shape (core/pulse_design.h) at the times t;
// Rcpp::exception where the parameters are refused.
Rcpp::NumericVector pulse(Rcpp::NumericVector t, double alpha, double sps,
                          int shape);

// pulse_taps() as R's; Rcpp::exception where the design is refused or
// its taps cannot be scaled.
Rcpp::NumericVector pulse_taps(double alpha, int span, int sps, int shape,
                               int scale, double offset);

// The same and conv, by the method of the code `method` (Method's codes),
// which an Rcpp::exception refuses when it is none of them.
Rcpp::NumericVector upfirdn_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                               int up, int down, int method);
Rcpp::NumericVector conv_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int method);
}  // namespace native

// The design's taps as a new double vector, unprotected, computed in
// ranges with a check for an interrupt between them; or R_NilValue with
// outcome set to the core's TapsOutcome.
SEXP design_taps(double alpha, int span, int sps, int shape,
                          int scale, double offset, int& outcome);

}  // namespace tolmaven

#endif
