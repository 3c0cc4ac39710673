// The functions tolmaven's shared library exports at global scope, for C++
// code that links against it (GNU ld and the like; see ?tolmaven): the same
// kernels as the functions of namespace tolmaven in <tolmaven.h>. Kept in a
// header of their own, so that `using namespace tolmaven;` with <tolmaven.h>
// alone leaves no call ambiguous.
#ifndef TOLMAVEN_LINKED_H
#define TOLMAVEN_LINKED_H

#include <Rcpp.h>
#include <R_ext/Visibility.h>

attribute_visible Rcpp::NumericVector rcosine(Rcpp::NumericVector t,
                                              Rcpp::NumericVector alpha,
                                              Rcpp::NumericVector T);
attribute_visible Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                                  Rcpp::NumericVector alpha,
                                                  Rcpp::NumericVector T);
attribute_visible Rcpp::NumericVector sinc(Rcpp::NumericVector x);
attribute_visible Rcpp::NumericVector conv(Rcpp::NumericVector x,
                                           Rcpp::NumericVector h);
// The demonstration list (see tolmaven::rcpp_hello()).
attribute_visible Rcpp::List rcpp_hello();

#endif
