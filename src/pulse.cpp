// The pulse kernels on R vectors: rcosine() and sqrtrcosine() of the C++
// API, around the core's buffer kernels (core/kernels.h), which hold the
// formulas (core/pulse_formulas.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

#include "core/kernels.h"
#include "r_safe.h"

namespace tolmaven {
namespace {
// The frame both pulses share on R vectors, around their buffer kernels.
// The rejection result c(0) and the output are both allocated before the
// checks, so a caller sees an allocation failure first, whatever the
// parameters, as callers of these kernels always have; rejected parameters
// return the former, accepted ones the latter.
Rcpp::NumericVector pulse_vector(decltype(&core::rcosine) pulse,
                                 const Rcpp::NumericVector& t,
                                 const Rcpp::NumericVector& alpha,
                                 const Rcpp::NumericVector& T) {
  const R_xlen_t n = t.size();
  Rcpp::NumericVector rejected = zeros(1);
  Rcpp::NumericVector out = unfilled(n);
  if (T.size() != 1 || alpha.size() != 1) return rejected;
  const double a = alpha[0];
  const double period = T[0];
  if (!core::pulse_accepted(a, period)) return rejected;
  const double* times = t.begin();
  double* values = out.begin();
  in_ranges(n, kPulseRange, [=](R_xlen_t first, R_xlen_t count) {
    pulse(times + first, count, a, period, values + first);
  });
  return out;
}

}  // namespace
}  // namespace tolmaven

Rcpp::NumericVector rcosine(Rcpp::NumericVector t, Rcpp::NumericVector alpha,
                            Rcpp::NumericVector T) {
  return tolmaven::pulse_vector(tolmaven::core::rcosine, t, alpha, T);
}

Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                Rcpp::NumericVector alpha,
                                Rcpp::NumericVector T) {
  return tolmaven::pulse_vector(tolmaven::core::sqrtrcosine, t, alpha, T);
}
