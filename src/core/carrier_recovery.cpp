/*
 * Tracks a carrier's phase and frequency with a second-order loop. For each symbol, run() turns
 * the sample back by the current phase, error() measures the angle left against a reference, and
 * the two gains feed that error into frequency and phase for the next symbol. The state in m_
 * carries over between blocks.
 */
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/carrier_recovery.h"

#include <cmath>

#include "core/loop_filter.h"

namespace tolmaven {
namespace core {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrtHalf = 0.7071067811865476;

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

}  // namespace

// Takes the frequency in cycles per symbol but keeps it in radians; run() divides by 2 pi again
// when reporting.
CarrierMemory carrier_start(double phase, double frequency) noexcept {
  CarrierMemory m;
  m.phase = phase;
  m.frequency = kTwoPi * frequency;
  return m;
}

bool carrier_accepted(double bandwidth, double damping, const Slicer& slicer) noexcept {
  return bandwidth > 0.0 && bandwidth < 1.0 && damping > 0.0 && std::isfinite(damping) &&
         slicer.valid();
}

CarrierRecovery::CarrierRecovery(double bandwidth, double damping,
                                 const Slicer& slicer, const double* preamble,
                                 std::size_t preamble_length) noexcept
    : slicer_(slicer), preamble_(preamble), preamble_length_(preamble_length) {
  // Every detector here has a gain of 1 near lock.
  const LoopGains gains = loop_gains(bandwidth, damping, 1.0);
  proportional_ = gains.proportional;
  integral_ = gains.integral;
}

bool CarrierRecovery::restore(const CarrierMemory& m) noexcept {
  // Infinity equals its own floor, so the count needs its own finiteness test.
  if (!std::isfinite(m.phase) || !std::isfinite(m.frequency) ||
      !(m.symbols >= 0.0 && m.symbols == std::floor(m.symbols) &&
        std::isfinite(m.symbols))) {
    return false;
  }
  m_ = m;
  return true;
}

// The phase detector's error for the turned-back symbol (re, im).
double CarrierRecovery::error(double re, double im) const {
  double a_re, a_im;
  if (m_.symbols < static_cast<double>(preamble_length_)) {
    const std::size_t k = static_cast<std::size_t>(m_.symbols);
    a_re = preamble_[2 * k];
    a_im = preamble_[2 * k + 1];
  } else if (slicer_.family() == kPskFamily && slicer_.size() <= 4) {
    // These cases need only signs, not a search for the nearest point. For size 4, u = 0.8 and v =
    // 0.6 give (0.6 - 0.8) * 0.7071, about -0.141.
    double u, v;
    slicer_.turn_to_signs(re, im, u, v);
    if (slicer_.size() == 2) return u * v;
    return (v * sign_of(u) - u * sign_of(v)) * kSqrtHalf;
  } else {
    slicer_.nearest(re, im, a_re, a_im);
  }
  // Positive when the symbol is ahead of its reference: (1, 0.1) against (1, 0) gives 0.1, which
  // raises the phase and turns later symbols further back.
  return im * a_re - re * a_im;
}

void CarrierRecovery::run(const double* x, std::size_t n, double* y,
                          double* phases, double* frequencies) noexcept {
  for (std::size_t k = 0; k < n; ++k) {
    const double c = std::cos(m_.phase);
    const double s = std::sin(m_.phase);
    const double re = x[2 * k] * c + x[2 * k + 1] * s;
    const double im = x[2 * k + 1] * c - x[2 * k] * s;
    double e = error(re, im);
    // A non-finite error would stay in the phase and frequency for good; with 0 the loop coasts on
    // its frequency.
    if (!std::isfinite(e)) e = 0.0;
    y[2 * k] = re;
    y[2 * k + 1] = im;
    phases[k] = m_.phase;
    m_.frequency += integral_ * e;
    frequencies[k] = m_.frequency / kTwoPi;
    // Uses the frequency just updated, so this symbol's error acts through both gains.
    m_.phase += m_.frequency + proportional_ * e;
    // Keeps the phase within pi of 0: 3.5 becomes about -2.783.
    if (m_.phase > kPi || m_.phase < -kPi) m_.phase = std::remainder(m_.phase, kTwoPi);
    m_.symbols += 1.0;
  }
}

}  // namespace core
}  // namespace tolmaven
