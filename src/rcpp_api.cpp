// The pulse kernels on R vectors: rcosine() and sqrtrcosine() of the C++
// API, around the core's buffer kernels (core/kernels.h), which hold the
// formulas (core/pulse_formulas.h); and the design functions pulse() and
// pulse_taps() of the C++ API, and the taps behind R's pulse_taps()
// (argument_checks.cpp), around core/pulse_design.h.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

#include "core/kernels.h"
#include "core/pulse_design.h"
#include "upfirdn_vectors.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

using PulseKernel = decltype(&core::rcosine);

// out = the pulse at the times t, in ranges with a check for an interrupt
// between them.
void fill_pulse(PulseKernel pulse, const Rcpp::NumericVector& t, double alpha,
                double T, Rcpp::NumericVector& out) {
  const double* times = t.begin();
  double* values = out.begin();
  in_ranges(t.size(), kPulseRange, [=](R_xlen_t first, R_xlen_t count) {
    pulse(times + first, count, alpha, T, values + first);
  });
}

// The frame both pulses share on R vectors, around their buffer kernels.
// The rejection result c(0) and the output are both allocated before the
// checks, so a caller sees an allocation failure first, whatever the
// parameters, as callers of these kernels always have; rejected parameters
// return the former, accepted ones the latter.
Rcpp::NumericVector pulse_vector(PulseKernel pulse,
                                 const Rcpp::NumericVector& t,
                                 const Rcpp::NumericVector& alpha,
                                 const Rcpp::NumericVector& T) {
  Rcpp::NumericVector rejected = zeros(1);
  Rcpp::NumericVector out = unfilled(t.size());
  if (T.size() != 1 || alpha.size() != 1) return rejected;
  const double a = alpha[0];
  const double period = T[0];
  if (!core::pulse_accepted(a, period)) return rejected;
  fill_pulse(pulse, t, a, period, out);
  return out;
}

}  // namespace

SEXP design_taps(double alpha, int span, int sps, int shape, int scale,
                 double offset, int& outcome) {
  // No taps at all: the parameters' check alone.
  if (span < 0 || sps < 0 || scale < core::kEnergy || scale > core::kUnscaled ||
      !core::pulse_tap_values(alpha, span, sps, shape, offset, 0, 0, nullptr)) {
    outcome = core::kRefused;
    return R_NilValue;
  }
  const std::size_t n = core::pulse_taps_length(span, sps);
  Rcpp::NumericVector taps = unfilled(static_cast<R_xlen_t>(n));
  double* values = taps.begin();
  in_ranges(static_cast<R_xlen_t>(n), kPulseRange,
            [=](R_xlen_t first, R_xlen_t count) {
              core::pulse_tap_values(alpha, span, sps, shape, offset, first,
                                     count, values + first);
            });
  outcome = core::scale_pulse_taps(values, n, scale);
  if (outcome != core::kTaps) return R_NilValue;
  return taps;
}

namespace native {

Rcpp::NumericVector pulse(Rcpp::NumericVector t, double alpha, double sps,
                          int shape) {
  if (!core::pulse_accepted(alpha, sps, shape)) {
    throw Rcpp::exception(
        "pulse: `alpha` must be from 0 to 1, `sps` a whole number of at least "
        "1 and `shape` sqrt or normal",
        false);
  }
  Rcpp::NumericVector out = unfilled(t.size());
  fill_pulse(shape == core::kNormalShape ? core::accurate_rcosine
                                         : core::accurate_sqrtrcosine,
             t, alpha, sps, out);
  return out;
}

Rcpp::NumericVector pulse_taps(double alpha, int span, int sps, int shape,
                               int scale, double offset) {
  int outcome = core::kTaps;
  SEXP taps = design_taps(alpha, span, sps, shape, scale, offset, outcome);
  switch (outcome) {
    case core::kTaps:
      return Rcpp::NumericVector(taps);
    case core::kAllZero:
      throw Rcpp::exception(
          "pulse_taps: every tap is 0 before scaling, so no scale serves", false);
    case core::kZeroSum:
      throw Rcpp::exception(
          "pulse_taps: the taps sum to 0, so no scale gives them unit gain", false);
    default:
      throw Rcpp::exception(
          "pulse_taps: `alpha` must be from 0 to 1, `span` and `sps` at least 1 "
          "with an even product below 2^31 - 1, `offset` finite, `shape` and "
          "`scale` among their choices",
          false);
  }
}

}  // namespace native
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
