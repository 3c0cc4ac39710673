// The functions on Rcpp vectors behind the C++ API (<tolmaven.h>), which
// the registered routines (registered_routines.h) wrap for other
// packages: each refuses a call with an Rcpp::exception, and lets an R
// error (a failed allocation, an interrupt) leave as
// Rcpp::LongjumpException.
#ifndef TOLMAVEN_RCPP_API_H
#define TOLMAVEN_RCPP_API_H

#include <Rcpp.h>

namespace tolmaven {
namespace rcpp_api {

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

// The same and conv, by the method of the code `method` (core::Method's
// codes),
// which an Rcpp::exception refuses when it is none of them.
Rcpp::NumericVector upfirdn_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                               int up, int down, int method);
Rcpp::NumericVector conv_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int method);

}  // namespace rcpp_api
}  // namespace tolmaven

#endif
