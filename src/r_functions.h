// The .Call routines behind the package's exported R functions.
//
// Unlike the kernels' own routines they check their arguments themselves,
// enter no random-number scope and keep the shape of their main argument.
// A bad argument is not an error here: the routine returns the integer
// pair c(position of the argument, problem) and the R function words the
// error, so that the messages live in one place.
#ifndef TOLMAVEN_R_FUNCTIONS_H
#define TOLMAVEN_R_FUNCTIONS_H

#include <Rcpp.h>

extern "C" {

SEXP tolmaven_rcosine_checked(SEXP t, SEXP alpha, SEXP T);
SEXP tolmaven_sqrtrcosine_checked(SEXP t, SEXP alpha, SEXP T);
SEXP tolmaven_sinc_checked(SEXP x);

// The pulse itself, accurate near its singular times: the raised cosine
// where `normal` is TRUE, else the square root.
SEXP tolmaven_pulse_checked(SEXP t, SEXP alpha, SEXP sps, SEXP normal);

// The problem code of one argument for what it must be (see
// r_functions.cpp): 0 when it is fine.
SEXP tolmaven_check_argument(SEXP x, SEXP want);

SEXP tolmaven_upfirdn_checked(SEXP x, SEXP h, SEXP up, SEXP down);

// Outputs first .. first + count - 1 of upfirdn(x, h, up, down), for the
// stateful filter and the split jobs; its R callers check the arguments,
// and it stops with an R error for what they must not pass.
SEXP tolmaven_upfirdn_range(SEXP x, SEXP h, SEXP up, SEXP down, SEXP first,
                            SEXP count);

// SigMF samples from raw bytes and to them (see samples.cpp).
SEXP tolmaven_decode_samples(SEXP bytes, SEXP kind, SEXP size, SEXP big,
                             SEXP complex, SEXP channels);
SEXP tolmaven_encode_samples(SEXP x, SEXP kind, SEXP size, SEXP big,
                             SEXP complex);

}  // extern "C"

namespace tolmaven {

// upfirdn of the double or complex vector x (a matrix column by column
// when by_column, keeping its column names) with the double or complex
// taps h, for whole up and down of at least 1: a new double vector, or a
// complex one when x or h is complex. R_NilValue when the result would be
// too long for R. Between ranges of about a millisecond of work it lets R
// check for an interrupt. A failed allocation or an interrupt leaves as
// Rcpp::LongjumpException, holding nothing.
SEXP upfirdn_values(SEXP x, SEXP h, double up, double down, bool by_column);

// Outputs first .. first + count - 1 of the same (of each column, into a
// matrix of count rows), for a range inside the result.
SEXP upfirdn_range_values(SEXP x, SEXP h, double up, double down,
                          bool by_column, R_xlen_t first, R_xlen_t count);

namespace native {
// upfirdn of doubles for native callers (registered as "upfirdn"): an
// Rcpp::exception for up or down below 1, no taps or a result too long.
Rcpp::NumericVector upfirdn(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int up, int down);
}  // namespace native

}  // namespace tolmaven

#endif
