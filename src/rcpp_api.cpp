// The C++ API's functions on Rcpp vectors (rcpp_api.h), and the global
// ones that tolmaven's shared library exports (<tolmaven/linked.h>):
// the reference pulses, sinc and conv around the core's buffer kernels
// (core/kernels.h), the design functions around core/pulse_design.h, and
// upfirdn on R vectors (upfirdn_vectors.h); each in ranges with a check
// for an interrupt between them.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include "rcpp_api.h"

#include <tolmaven/linked.h>

#include <algorithm>

#include "core/kernels.h"
#include "core/pulse_design.h"
#include "pulse_routines.h"
#include "r_safe.h"
#include "upfirdn_vectors.h"

namespace tolmaven {
namespace {

// Stops a native caller's call with `message` (an Rcpp::exception, which
// the callers' frames turn into its R error or a refusal).
[[noreturn]] void refuse(const char* message) {
  throw Rcpp::exception(message, false);
}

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

namespace rcpp_api {

Rcpp::NumericVector pulse(Rcpp::NumericVector t, double alpha, double sps,
                          int shape) {
  if (!core::pulse_accepted(alpha, sps, shape)) {
    refuse("pulse: `alpha` must be from 0 to 1, `sps` a whole number of at "
           "least 1 and `shape` sqrt or normal");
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
      refuse("pulse_taps: every tap is 0 before scaling, so no scale serves");
    case core::kZeroSum:
      refuse("pulse_taps: the taps sum to 0, so no scale gives them unit gain");
    default:
      refuse("pulse_taps: `alpha` must be from 0 to 1, `span` and `sps` at "
             "least 1 with an even product below 2^31 - 1, `offset` finite, "
             "`shape` and `scale` among their choices");
  }
}

namespace {

// upfirdn of double or complex vectors for native callers, by the method.
SEXP checked_upfirdn(SEXP x, SEXP h, int up, int down, int method) {
  if (up < 1 || down < 1) {
    refuse("upfirdn: `up` and `down` must be at least 1");
  }
  if (Rf_xlength(h) == 0) {
    refuse("upfirdn: `h` must have at least one tap");
  }
  if (!core::is_method(method)) {
    refuse("upfirdn: `method` must be direct (0), fft (1) or auto (2)");
  }
  SEXP out = upfirdn_result(materialized(x), materialized(h), up, down, false,
                            static_cast<core::Method>(method));
  if (out == R_NilValue) {
    refuse("upfirdn: the result would be too long for R");
  }
  return out;
}

}  // namespace

Rcpp::NumericVector upfirdn(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int up, int down) {
  return upfirdn_by(x, h, up, down, core::kDirect);
}

Rcpp::NumericVector upfirdn_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                               int up, int down, int method) {
  return Rcpp::NumericVector(checked_upfirdn(x, h, up, down, method));
}

SEXP upfirdn_complex(SEXP x, SEXP h, int up, int down) {
  if (TYPEOF(x) != CPLXSXP && TYPEOF(h) != CPLXSXP) {
    refuse("upfirdn: neither `x` nor `h` is complex");
  }
  return checked_upfirdn(x, h, up, down, core::kDirect);
}

// An empty x or h makes zeros (or nothing), which the direct sum gives
// without any transform.
Rcpp::NumericVector conv_by(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int method) {
  if (!core::is_method(method)) {
    refuse("conv: `method` must be direct (0), fft (1) or auto (2)");
  }
  if (method == core::kDirect || x.size() == 0 ||
      h.size() == 0) {
    return ::conv(x, h);
  }
  return Rcpp::NumericVector(upfirdn_result(materialized(x), materialized(h),
                                            1, 1, false, static_cast<core::Method>(method)));
}

}  // namespace rcpp_api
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

Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const R_xlen_t n = x.size();
  Rcpp::NumericVector out = tolmaven::unfilled(n);
  const double* in = x.begin();
  double* values = out.begin();
  tolmaven::in_ranges(n, tolmaven::kSincRange,
                      [=](R_xlen_t first, R_xlen_t count) {
                        tolmaven::core::sinc(in + first, count, values + first);
                      });
  return out;
}

Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  const R_xlen_t n = x.size();
  const R_xlen_t m = h.size();
  const R_xlen_t len = static_cast<R_xlen_t>(tolmaven::core::conv_length(n, m));
  Rcpp::NumericVector out = tolmaven::unfilled(len);
  // Whole blocks of outputs per range, about kConvWork multiply-adds.
  const R_xlen_t per_range =
      std::max<R_xlen_t>(1, tolmaven::kConvWork / std::max<R_xlen_t>(m, 1) /
                                tolmaven::core::kBlockOutputs) * tolmaven::core::kBlockOutputs;
  const double* xs = x.begin();
  const double* hs = h.begin();
  double* y = out.begin();
  tolmaven::in_ranges(len, per_range, [=](R_xlen_t first, R_xlen_t count) {
    tolmaven::core::conv(xs, n, hs, m, first, count, y + first);
  });
  return out;
}
