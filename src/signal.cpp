// Basic signal operations: the unnormalised sinc and the full linear
// convolution.
#include <tolmaven.h>

#include <algorithm>
#include <cmath>

#include "r_safe.h"

// sinc(x) = sin(x) / x in radians, no factor pi; exactly 1 at x = +-0.
// Every other element, subnormals and NaN included, takes the quotient.
Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const R_xlen_t n = x.size();
  Rcpp::NumericVector out = tolmaven::zeros(n);
  const double* v = x.begin();
  double* y = out.begin();
  for (R_xlen_t i = 0; i < n; ++i) {
    y[i] = (v[i] == 0.0) ? 1.0 : std::sin(v[i]) / v[i];
  }
  return out;
}

// y[i] = sum over j of h[j] * x[i - j], for i = 0 .. n + m - 2, summed from
// +0 in ascending j over the j where both elements exist; each product is
// rounded before it is added. Two empty inputs give an empty result; one
// empty input of the pair gives length(other) - 1 zeros and reads nothing.
Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  const R_xlen_t n = x.size();
  const R_xlen_t m = h.size();
  const R_xlen_t len = (n == 0 && m == 0) ? 0 : n + m - 1;
  Rcpp::NumericVector out = tolmaven::zeros(len);
  const double* xp = x.begin();
  const double* hp = h.begin();
  double* y = out.begin();
  for (R_xlen_t i = 0; i < len; ++i) {
    const R_xlen_t j_end = std::min(i, m - 1);
    double sum = 0.0;
    for (R_xlen_t j = std::max<R_xlen_t>(0, i - n + 1); j <= j_end; ++j) {
      sum += hp[j] * xp[i - j];
    }
    y[i] = sum;
  }
  return out;
}
