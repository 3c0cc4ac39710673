/*
 * Evaluates pulses and turns them into filter taps. pulse_taps() runs the whole path:
 * pulse_taps_length() gives the count, with 0 as its refusal, pulse_tap_values() fills the taps
 * through pulse(), and scale_pulse_taps() divides them in place. Nothing is kept between calls.
 */
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/pulse_design.h"

#include <cmath>

#include "core/kernels.h"

namespace tolmaven {
namespace core {
namespace {

// R's sum() of doubles: a long double accumulator, rounded once.
template <typename Term>
double r_sum(const double* x, std::size_t n, Term term) {
  long double s = 0.0L;
  for (std::size_t i = 0; i < n; ++i) {
    // Each term is rounded to double before it joins the long double sum, so squares are rounded
    // one by one.
    const double value = term(x[i]);
    s += value;
  }
  return static_cast<double>(s);
}

}  // namespace

// NaN fails the comparisons and is refused. Infinity equals its own trunc(), hence the separate
// isfinite().
bool pulse_accepted(double alpha, double sps, int shape) noexcept {
  return alpha >= 0.0 && alpha <= 1.0 && sps >= 1.0 && std::isfinite(sps) &&
         sps == std::trunc(sps) && is_shape(shape);
}

bool pulse(const double* t, std::size_t n, double alpha, double sps,
           int shape, double* out) noexcept {
  if (!pulse_accepted(alpha, sps, shape)) return false;
  return shape == kNormalShape ? accurate_rcosine(t, n, alpha, sps, out)
                               : accurate_sqrtrcosine(t, n, alpha, sps, out);
}

std::size_t pulse_taps_length(std::size_t span, std::size_t sps) noexcept {
  const std::size_t most = 2147483646;  // 2^31 - 2: the count below 2^31 - 1
  // Dividing avoids an overflowing product: for sps = 8 the largest span is 268435455.
  if (span == 0 || sps == 0 || span > most / sps) return 0;
  const std::size_t length = span * sps;
  // An even product gives an odd count with a tap at the centre: 6 * 4 gives 25, while 5 * 3 is
  // refused.
  return length % 2 == 0 ? length + 1 : 0;
}

bool pulse_tap_values(double alpha, std::size_t span, std::size_t sps,
                      int shape, double offset, std::size_t first,
                      std::size_t count, double* out) noexcept {
  const std::size_t n = pulse_taps_length(span, sps);
  const double period = static_cast<double>(sps);
  // first > n is tested before n - first, which could otherwise wrap around.
  if (n == 0 || !std::isfinite(offset) || first > n || count > n - first ||
      !pulse_accepted(alpha, period, shape)) {
    return false;
  }
  // The times a stack buffer at a time.
  double times[256];
  const double half = static_cast<double>((n - 1) / 2);
  for (std::size_t at = 0; at < count; at += 256) {
    const std::size_t size = count - at < 256 ? count - at : 256;
    for (std::size_t i = 0; i < size; ++i) {
      // Whole numbers this small are exact in double, so only adding the offset rounds. With 25
      // taps, tap 0 lies at -12.
      const double from_centre = static_cast<double>(first + at + i) - half;
      times[i] = from_centre + offset;
    }
    pulse(times, size, alpha, period, shape, out + at);
  }
  return true;
}

double pulse_taps_energy(const double* taps, std::size_t n) noexcept {
  return std::sqrt(r_sum(taps, n, [](double t) { return t * t; }));
}

int scale_pulse_taps(double* taps, std::size_t n, int scale) noexcept {
  if (scale == kUnscaled) return kTaps;
  double peak = 0.0;
  for (std::size_t i = 0; i < n; ++i) peak = std::fmax(peak, std::fabs(taps[i]));
  if (peak == 0.0) return kAllZero;
  // The divisors below are then computed from the divided taps, so the peak drops out of the
  // result.
  if (scale != kPeak && peak < 0x1p-500) {
    for (std::size_t i = 0; i < n; ++i) taps[i] = taps[i] / peak;
  }
  double divisor = peak;
  // Taps 3 and 4 have energy divisor 5 and become 0.6 and 0.8.
  if (scale == kEnergy) {
    divisor = pulse_taps_energy(taps, n);
  } else if (scale == kPassband) {
    divisor = r_sum(taps, n, [](double t) { return t; });
  }
  if (divisor == 0.0) return kZeroSum;
  for (std::size_t i = 0; i < n; ++i) taps[i] = taps[i] / divisor;
  return kTaps;
}

int pulse_taps(double alpha, std::size_t span, std::size_t sps, int shape,
               int scale, double offset, double* out) noexcept {
  const std::size_t n = pulse_taps_length(span, sps);
  // The scale is checked first, so a bad one leaves out unwritten.
  if (!is_scale(scale) ||
      !pulse_tap_values(alpha, span, sps, shape, offset, 0, n, out)) {
    return kRefused;
  }
  return scale_pulse_taps(out, n, scale);
}

}  // namespace core
}  // namespace tolmaven
