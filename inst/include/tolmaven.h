// tolmaven: pulse-shaping kernels for C++ code linked against the package.
//
// Each kernel takes R double vectors as Rcpp handles, never modifies them,
// and returns a newly allocated vector without attributes. Times and symbol
// periods are in samples. The kernels allocate through R, so they must be
// called on R's main thread, in a process where the Rcpp package is loaded.
// An allocation that R cannot satisfy is raised as Rcpp::LongjumpException;
// callers inside BEGIN_RCPP/END_RCPP get R's error after C++ unwinding.
//
// Use: LinkingTo: Rcpp, tolmaven; #include <tolmaven.h>; link against the
// installed tolmaven shared library.
#ifndef TOLMAVEN_H
#define TOLMAVEN_H

#include <Rcpp.h>
#include <R_ext/Visibility.h>

// Raised-cosine impulse response at the times `t`, for the roll-off
// alpha[0] in [0, 1] and the symbol period T[0] > 0 (truncated to a whole
// number of samples). Parameters that fail a check give the rejection
// result: a fresh vector of length 1 holding 0.
attribute_visible Rcpp::NumericVector rcosine(Rcpp::NumericVector t,
                                              Rcpp::NumericVector alpha,
                                              Rcpp::NumericVector T);

// Square-root raised-cosine impulse response, without the factor 1/T, on
// the same parameters and rejection rule as rcosine().
attribute_visible Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                                  Rcpp::NumericVector alpha,
                                                  Rcpp::NumericVector T);

// Unnormalised sinc, sin(x) / x, element by element; 1 where x is zero.
attribute_visible Rcpp::NumericVector sinc(Rcpp::NumericVector x);

// Full linear convolution by direct summation: length(x) + length(h) - 1
// elements (none when both are empty). Element i is the left-to-right sum,
// from +0, of h[j] * x[i - j] over ascending j.
attribute_visible Rcpp::NumericVector conv(Rcpp::NumericVector x,
                                           Rcpp::NumericVector h);

// The fixed demonstration list: list(c("foo", "bar"), c(0, 1)), unnamed.
attribute_visible Rcpp::List rcpp_hello();

#endif
