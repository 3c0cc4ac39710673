/*
 * Turns a stream of complex samples into equalised symbols while the taps adapt. run() feeds
 * samples to the window in steps, and for each output whose newest sample has arrived, adapt()
 * filters the window, forms the error and moves the taps. The sample and symbol counts in m_ drive
 * all timing and carry over between blocks, so outputs() must be asked before run() advances them.
 */
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/adaptive_equalizer.h"

#include <cmath>

#include "core/loop_sums.h"

namespace tolmaven {
namespace core {
namespace {

// Added to the window's energy in the normalised step, so that a window of
// zeros (before the signal) divides by no zero.
constexpr double kEnergyFloor = 1e-12;

// The largest delay: every index of a sample stays exact in a double.
constexpr double kMostDelay = 0x1p52;

// NaN fails the first comparison and infinity the last, so only finite whole numbers pass.
bool is_count(double v) { return v >= 0.0 && v == std::floor(v) && v < kMostDelay * 4; }

}  // namespace

bool equalizer_accepted(const EqualizerDesign& design, const Slicer& slicer) noexcept {
  return design.taps >= 1 && design.sps >= 1 && is_algorithm(design.algorithm) &&
         std::isfinite(design.step) && design.step >= 0.0 && slicer.valid() &&
         static_cast<double>(design.delay) < kMostDelay;
}

// With sps 2 and delay 3 the outputs need samples 3, 5, 7, counted from 0: 3 samples give 0
// outputs, 4 give 1, and 6 give floor(2 / 2) + 1 = 2.
double equalizer_symbols(const EqualizerDesign& design, double samples) noexcept {
  const double delay = static_cast<double>(design.delay);
  if (samples <= delay) return 0.0;
  return std::floor((samples - 1.0 - delay) / static_cast<double>(design.sps)) + 1.0;
}

// The taps start at 0, so restore() must supply the starting ones: under constant modulus, zero
// taps give output 0 and error 0 and would never move.
AdaptiveEqualizer::AdaptiveEqualizer(const EqualizerDesign& design,
                                     const Slicer& slicer, const double* training,
                                     std::size_t training_length)
    : design_(design),
      slicer_(slicer),
      training_(training),
      training_length_(design.algorithm == kConstantModulus ? 0 : training_length),
      dispersion_(slicer.dispersion()),
      wr_(design.taps),
      wi_(design.taps),
      window_(design.taps) {}

bool AdaptiveEqualizer::restore(const EqualizerMemory& m, const double* taps,
                                const double* held) noexcept {
  if (!is_count(m.samples) || !is_count(m.symbols) ||
      m.symbols != equalizer_symbols(design_, m.samples)) {
    return false;
  }
  m_ = m;
  const std::size_t L = design_.taps;
  for (std::size_t i = 0; i < L; ++i) {
    wr_[i] = taps[2 * (L - 1 - i)];
    wi_[i] = taps[2 * (L - 1 - i) + 1];
  }
  window_.restore(held);
  return true;
}

void AdaptiveEqualizer::taps(double* w) const noexcept {
  const std::size_t L = design_.taps;
  for (std::size_t i = 0; i < L; ++i) {
    w[2 * (L - 1 - i)] = wr_[i];
    w[2 * (L - 1 - i) + 1] = wi_[i];
  }
}

void AdaptiveEqualizer::save(EqualizerMemory& m, double* w, double* held) const noexcept {
  m = m_;
  taps(w);
  window_.save(held);
}

// Depends on the samples already taken: with sps 2 and delay 0, after 3 samples one more gives no
// output, but two more give one.
std::size_t AdaptiveEqualizer::outputs(std::size_t n) const noexcept {
  return static_cast<std::size_t>(
      equalizer_symbols(design_, m_.samples + static_cast<double>(n)) - m_.symbols);
}

// The output of the window (re, im) into y, its error into e, and the
// taps adapted.
void AdaptiveEqualizer::adapt(const double* re, const double* im, double* y,
                              double* e) {
  const std::size_t L = design_.taps;
  const loop_sums::Pair out = loop_sums::complex_filter(wr_.data(), wi_.data(), re, im, L);
  double e_re, e_im;
  if (design_.algorithm == kConstantModulus) {
    // Negative when the output is too large, so the error then points against the output and
    // shrinks it.
    const double gap = dispersion_ - (out.re * out.re + out.im * out.im);
    e_re = out.re * gap;
    e_im = out.im * gap;
  } else {
    double d_re, d_im;
    if (m_.symbols < static_cast<double>(training_length_)) {
      const std::size_t k = static_cast<std::size_t>(m_.symbols);
      d_re = training_[2 * k];
      d_im = training_[2 * k + 1];
    } else {
      slicer_.nearest(out.re, out.im, d_re, d_im);
    }
    e_re = d_re - out.re;
    e_im = d_im - out.im;
  }
  // Written before the finiteness test, so a bad output still fills its place and the caller sees
  // its error.
  y[0] = out.re;
  y[1] = out.im;
  e[0] = e_re;
  e[1] = e_im;
  if (!std::isfinite(e_re) || !std::isfinite(e_im)) return;
  double mu = design_.step;
  if (design_.algorithm == kNormalisedLms) {
    mu = mu / (kEnergyFloor + loop_sums::energy(re, im, L));
  }
  loop_sums::add_conjugate(wr_.data(), wi_.data(), re, im, L, mu * e_re, mu * e_im);
}

void AdaptiveEqualizer::run(const double* x, std::size_t n, double* y,
                            double* errors) noexcept {
  const std::size_t L = design_.taps;
  const double sps = static_cast<double>(design_.sps);
  const double delay = static_cast<double>(design_.delay);
  for (std::size_t done = 0; done < n;) {
    // The window may take fewer samples than offered, hence the outer loop.
    const std::size_t step = window_.take(x + 2 * done, n - done);
    done += step;
    m_.samples += static_cast<double>(step);
    // The signal index of the oldest sample held, which turns signal indices into window ones.
    const double origin = m_.samples - static_cast<double>(window_.held());
    // Ends once the next output's sample is still to come, which keeps the two counts in the
    // agreement restore() demands.
    for (double newest = m_.symbols * sps + delay; newest < m_.samples;
         newest = m_.symbols * sps + delay) {
      // With L = 3, origin 10 and newest 14, first is 2: the window covers samples 12 to 14.
      const std::size_t first = static_cast<std::size_t>(newest - origin) + 1 - L;
      adapt(window_.re(first), window_.im(first), y, errors);
      y += 2;
      errors += 2;
      m_.symbols += 1.0;
    }
    // Only after the outputs above, since origin and first count from the samples held before the
    // drop.
    window_.drop_old();
  }
}

}  // namespace core
}  // namespace tolmaven
