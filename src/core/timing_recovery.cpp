#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/timing_recovery.h"

#include <algorithm>
#include <cmath>

#include "core/kernels.h"
#include "core/loop_filter.h"
#include "core/loop_sums.h"
#include "core/pulse_design.h"

namespace tolmaven {
namespace core {
namespace {

// The half-width of the central differences of the slope bank, in samples:
// the four-point formula's error, about h^4 times the pulse's fifth
// derivative, and its rounding, about 1e-16 / h, both well below 1e-9.
constexpr double kSlopeStep = 0x1p-8;

// The raised cosine and its derivatives near lock, for the detectors' gains.
struct RaisedCosine {
  double alpha, T;
  double operator()(double t) const {
    double v;
    accurate_rcosine(&t, 1, alpha, T, &v);
    return v;
  }
  // Central differences over h = T / 1024: the error in a gain is far
  // below what would change the loop's bandwidth.
  double slope(double t) const {
    const double h = T / 1024;
    return ((*this)(t + h) - (*this)(t - h)) / (2 * h);
  }
};

// Symbols of the raised cosine's reach on either side in the gains' sums:
// its tails fall as 1 / t^3.
constexpr int kGainReach = 64;

// The slope of the detector's mean error against the sampling offset
// (samples, late positive), negated: positive, since each error is
// positive when the symbol lies later than sampled.
double detector_gain(int detector, double alpha, double sps) {
  const RaisedCosine p{alpha, sps};
  const double T = sps;
  if (detector == kMuellerMuller) return -2.0 * p.slope(T);
  if (detector == kMaximumLikelihood) {
    // d/dd sum_i p(d - iT) p'(d - iT) at 0 is p''(0) + sum_i p'(iT)^2.
    const double h = T / 1024;
    double gain = -(p(h) - 2.0 * p(0.0) + p(-h)) / (h * h);
    for (int i = 1; i <= kGainReach; ++i) gain -= 2.0 * p.slope(i * T) * p.slope(i * T);
    return gain;
  }
  // Gardner: the mean error at offset d is
  // S(d) = sum_m p((m - 1/2) T + d) (p((m - 1) T + d) - p(m T + d)).
  auto mean_error = [&](double d) {
    double s = 0.0;
    for (int m = -kGainReach; m <= kGainReach; ++m) {
      s += p((m - 0.5) * T + d) * (p((m - 1) * T + d) - p(m * T + d));
    }
    return s;
  };
  const double h = T / 1024;
  return -(mean_error(h) - mean_error(-h)) / (2 * h);
}

}  // namespace

bool timing_design(std::size_t sps, double alpha, std::size_t span,
                   std::size_t arms, int detector, double bandwidth,
                   double damping, TimingDesign& design) noexcept {
  const std::size_t length = pulse_taps_length(span, sps);
  if (sps < 2 || arms == 0 || arms > kMostArms || length == 0 || !(alpha >= 0.0 && alpha <= 1.0) ||
      !(bandwidth > 0.0 && bandwidth < 1.0) || !(damping > 0.0) ||
      !std::isfinite(damping) || !is_detector(detector)) {
    return false;
  }
  const LoopGains gains =
      loop_gains(bandwidth, damping, detector_gain(detector, alpha, static_cast<double>(sps)));
  design = TimingDesign{sps, arms, length, detector, gains.proportional, gains.integral};
  return true;
}

void timing_banks(const TimingDesign& design, double alpha, std::size_t span,
                  double* bank, double* slopes) noexcept {
  const std::size_t n = design.length;
  std::vector<double> around(n);
  auto values = [&](double offset, double* out) {
    pulse_tap_values(alpha, span, design.sps, kSqrtShape, offset, 0, n, out);
  };
  values(0.0, bank);
  const double energy = pulse_taps_energy(bank, n);
  const double h = kSlopeStep;
  for (std::size_t p = 0; p < design.arms; ++p) {
    const double offset = static_cast<double>(p) / static_cast<double>(design.arms);
    double* arm = bank + p * n;
    double* slope = slopes + p * n;
    if (p > 0) values(offset, arm);
    for (std::size_t k = 0; k < n; ++k) arm[k] /= energy;
    // (f(t - 2h) - 8 f(t - h) + 8 f(t + h) - f(t + 2h)) / (12 h).
    values(offset - 2 * h, slope);
    values(offset - h, around.data());
    for (std::size_t k = 0; k < n; ++k) slope[k] -= 8.0 * around[k];
    values(offset + h, around.data());
    for (std::size_t k = 0; k < n; ++k) slope[k] += 8.0 * around[k];
    values(offset + 2 * h, around.data());
    for (std::size_t k = 0; k < n; ++k) slope[k] = (slope[k] - around[k]) / (12 * h) / energy;
  }
}

std::size_t timing_history(const TimingDesign& design) noexcept {
  // A window of `length` samples from the newest sample of the Gardner
  // middle, which lies at most 3 sps / 4 before the next symbol's.
  return design.length + design.sps + 2;
}

TimingMemory timing_start(const TimingDesign& design, double instant) noexcept {
  TimingMemory m;
  m.instant = instant;
  m.last_instant = instant - static_cast<double>(design.sps);
  return m;
}

std::size_t timing_most_symbols(const TimingDesign& design, std::size_t n) noexcept {
  // Every step is at least sps / 2, and the first symbol of a block lies
  // at or after its first sample.
  return (2 * (n + 1) + design.sps - 1) / design.sps + 2;
}

namespace {

// The arms of a bank each in reverse, so that a window of samples oldest
// first meets them in order: sum_k h[k] x[n - k] over the window.
std::vector<double> reversed_arms(const double* bank, std::size_t arms, std::size_t n) {
  std::vector<double> out(arms * n);
  for (std::size_t p = 0; p < arms; ++p) {
    std::reverse_copy(bank + p * n, bank + (p + 1) * n, out.begin() + p * n);
  }
  return out;
}

}  // namespace

TimingRecovery::TimingRecovery(const TimingDesign& design, const double* bank,
                               const double* slopes, const Slicer& slicer)
    : design_(design),
      slicer_(slicer),
      bank_(reversed_arms(bank, design.arms, design.length)),
      slopes_(reversed_arms(slopes, design.arms, design.length)),
      half_(static_cast<double>((design.length - 1) / 2)),
      arm_shift_(-1),
      history_(timing_history(design)),
      window_(history_) {
  for (int shift = 0; shift < 31; ++shift) {
    if (design.arms == std::size_t(1) << shift) arm_shift_ = shift;
  }
}

bool TimingRecovery::restore(const TimingMemory& m, const double* held) noexcept {
  const double sps = static_cast<double>(design_.sps);
  bool finite = true;
#define TOLMAVEN_MEMORY_FINITE(name) finite = finite && std::isfinite(m.name);
  TOLMAVEN_TIMING_MEMORY(TOLMAVEN_MEMORY_FINITE)
#undef TOLMAVEN_MEMORY_FINITE
  const double step = m.instant - m.last_instant;
  // A next symbol not yet given lies at or after the samples taken, the
  // rounding of its arm aside.
  // Positions in arms stay far below 2^63: samples and instants below
  // 2^52, whole samples exact.
  if (!finite || !(m.samples >= 0.0 && m.samples == std::floor(m.samples)) ||
      !(m.samples < 0x1p52) || !(m.instant < 0x1p52) ||
      !(m.instant + half_ + 1.0 >= m.samples) || !(m.instant >= 0.0) ||
      !(std::fabs(m.integral) <= sps / 2) || !(step >= sps / 2 - 1.0) ||
      !(step <= 1.5 * sps + 1.0)) {
    return false;
  }
  m_ = m;
  window_.restore(held);
  samples_ = static_cast<long long>(m.samples);
  origin_ = samples_ - static_cast<long long>(history_);
  return true;
}

void TimingRecovery::save(TimingMemory& m, double* held) const noexcept {
  m = m_;
  window_.save(held);
}

TimingRecovery::Tap TimingRecovery::locate(double instant) const {
  // The nearest arm's position, in arms from sample 0: instants are never
  // negative, so truncation rounds u + 1/2 (one conversion, where floor()
  // would take a longer sequence without SSE4.1), and every position a
  // signal reaches is far below 2^63. Every symbol waits on this.
  const double arms = static_cast<double>(design_.arms);
  const auto position = static_cast<long long>((instant + half_) * arms + 0.5);
  if (arm_shift_ >= 0) {
    return {position >> arm_shift_,
            static_cast<std::size_t>(position & (static_cast<long long>(design_.arms) - 1))};
  }
  const auto per_sample = static_cast<long long>(design_.arms);
  return {position / per_sample, static_cast<std::size_t>(position % per_sample)};
}

const double* TimingRecovery::window_re(long long newest) const {
  return window_.re(static_cast<std::size_t>(newest - origin_) - (design_.length - 1));
}

const double* TimingRecovery::window_im(long long newest) const {
  return window_.im(static_cast<std::size_t>(newest - origin_) - (design_.length - 1));
}

// The symbol at `at` into y, its decision (Mueller-Muller) into a, and the
// detector's error.
double TimingRecovery::error(const Tap& at, double& y_re, double& y_im,
                             double& a_re, double& a_im) const {
  using loop_sums::Pair;
  const std::size_t n = design_.length;
  const double* arm = bank_.data() + at.arm * n;
  const double* re = window_re(at.newest);
  const double* im = window_im(at.newest);
  Pair y, other;
  double e = 0.0;
  switch (design_.detector) {
    case kMaximumLikelihood: {
      loop_sums::filter_two(arm, re, im, slopes_.data() + at.arm * n, re, im, n, y, other);
      e = y.re * other.re + y.im * other.im;
      break;
    }
    case kGardner: {
      const Tap middle = locate(0.5 * (m_.last_instant + m_.instant));
      loop_sums::filter_two(arm, re, im, bank_.data() + middle.arm * n,
                            window_re(middle.newest), window_im(middle.newest), n, y,
                            other);
      e = other.re * (m_.last_re - y.re) + other.im * (m_.last_im - y.im);
      break;
    }
    default: {
      y = loop_sums::filter(arm, re, im, n);
      slicer_.nearest(y.re, y.im, a_re, a_im);
      e = (m_.last_decision_re * y.re + m_.last_decision_im * y.im) -
          (a_re * m_.last_re + a_im * m_.last_im);
    }
  }
  y_re = y.re;
  y_im = y.im;
  return e;
}

std::size_t TimingRecovery::symbols_ready(double* y, double* instants) {
  const double sps = static_cast<double>(design_.sps);
  std::size_t count = 0;
  for (;;) {
    const Tap at = locate(m_.instant);
    if (at.newest >= samples_) return count;
    // The last symbol's correction sets this step, so that the next
    // instant is known before this symbol's error: its pattern noise does
    // not steer the very next sample, whose error it would bias.
    const double step = std::clamp(sps + m_.correction, sps / 2, 1.5 * sps);
    double y_re, y_im, a_re = 0.0, a_im = 0.0;
    double e = error(at, y_re, y_im, a_re, a_im);
    if (!std::isfinite(e)) e = 0.0;
    m_.integral = std::clamp(m_.integral + design_.integral * e, -sps / 2, sps / 2);
    m_.correction = design_.proportional * e + m_.integral;
    y[2 * count] = y_re;
    y[2 * count + 1] = y_im;
    instants[count] = m_.instant;
    ++count;
    m_.last_instant = m_.instant;
    m_.last_re = y_re;
    m_.last_im = y_im;
    m_.last_decision_re = a_re;
    m_.last_decision_im = a_im;
    m_.instant += step;
    m_.symbols += 1.0;
  }
}

std::size_t TimingRecovery::run(const double* x, std::size_t n, double* y,
                                double* instants) noexcept {
  std::size_t count = 0;
  for (std::size_t done = 0; done < n;) {
    const std::size_t step = window_.take(x + 2 * done, n - done);
    done += step;
    samples_ += static_cast<long long>(step);
    m_.samples = static_cast<double>(samples_);
    count += symbols_ready(y + 2 * count, instants + count);
    origin_ += static_cast<long long>(window_.drop_old());
  }
  return count;
}

}  // namespace core
}  // namespace tolmaven
