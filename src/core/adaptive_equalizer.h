// Adaptive linear equalisers: a filter of L complex taps w, one output per
// symbol from a signal of s samples per symbol (s = 1 symbol-spaced, more
// fractionally spaced), adapted after every output. Output k is
//   y_k = sum_j w_j x[k s + D - j],   j = 0 .. L - 1,
// taken once sample k s + D has arrived (D the delay; samples before the
// first are 0), and then w_j += mu e_k conj(x[k s + D - j]) with
// - LMS: e_k = d_k - y_k;
// - normalised LMS: the same with mu / (1e-12 + sum_j |x[k s + D - j]|^2);
// - CMA (Godard, p = 2): e_k = y_k (R2 - |y_k|^2), R2 = E|a|^4 / E|a|^2 of
//   the constellation: blind, needing only the constellation's modulus.
// The reference d_k is the training symbol k for the first symbols, then
// the nearest point of the constellation to y_k (decision directed). A
// non-finite error leaves the taps as they were. Blocks of any lengths
// give the same outputs, to the bit, as the whole signal at once.
//
// Standard C++ only; nothing here calls R or throws.
#ifndef TOLMAVEN_CORE_ADAPTIVE_EQUALIZER_H
#define TOLMAVEN_CORE_ADAPTIVE_EQUALIZER_H

#include <cstddef>
#include <vector>

#include "core/codes.h"
#include "core/held_samples.h"
#include "core/loop_memory.h"
#include "core/symbol_slicer.h"

namespace tolmaven {
namespace core {

// What the equaliser keeps between blocks besides its taps and its last
// samples, named as R's state names them.
#define TOLMAVEN_EQUALIZER_MEMORY(X) \
  X(samples) /* samples taken */     \
  X(symbols) /* symbols given */

struct EqualizerMemory {
  TOLMAVEN_EQUALIZER_MEMORY(TOLMAVEN_MEMORY_FIELD)
};

struct EqualizerDesign {
  std::size_t taps = 0;   // L, at least 1
  std::size_t sps = 0;    // s, at least 1
  std::size_t delay = 0;  // D
  int algorithm = kLms;
  double step = 0.0;      // mu, finite and not negative
};

// Whether the equaliser can run: taps and sps at least 1, a known
// algorithm, a finite step of 0 or more, a valid slicer, and the delay
// below 2^52.
bool equalizer_accepted(const EqualizerDesign& design, const Slicer& slicer) noexcept;

// The tap an equaliser of `taps` taps starts at 1 on, the rest at 0: the
// middle one (the first of the two middle ones), and the delay that then
// makes its outputs the signal itself.
constexpr std::size_t equalizer_middle_tap(std::size_t taps) { return (taps - 1) / 2; }

// The outputs an equaliser that has taken `samples` samples has given.
double equalizer_symbols(const EqualizerDesign& design, double samples) noexcept;

class AdaptiveEqualizer {
 public:
  // The training symbols ((re, im) pairs) must outlive the equaliser.
  AdaptiveEqualizer(const EqualizerDesign& design, const Slicer& slicer,
                    const double* training, std::size_t training_length);

  // Takes the memory, the taps w_0 .. w_{L-1} and the last L samples
  // (pairs, oldest first); false, with nothing taken, where the memory's
  // counts are not whole or do not agree.
  bool restore(const EqualizerMemory& memory, const double* taps,
               const double* held) noexcept;
  // The same out.
  void save(EqualizerMemory& memory, double* taps, double* held) const noexcept;
  // The taps alone.
  void taps(double* w) const noexcept;

  // The outputs n more samples give.
  std::size_t outputs(std::size_t n) const noexcept;

  // Takes n samples x (pairs); writes the outputs (pairs) to y and their
  // errors (pairs) to errors, outputs(n) of each.
  void run(const double* x, std::size_t n, double* y, double* errors) noexcept;

 private:
  void adapt(const double* re, const double* im, double* y, double* e);

  EqualizerDesign design_;
  Slicer slicer_;
  const double* training_;
  std::size_t training_length_;
  double dispersion_;
  // The taps in reverse, v_i = w_{L-1-i}, so that a window of samples
  // oldest first meets them in order.
  std::vector<double> wr_, wi_;
  // The last samples: sample s of the signal is window_'s s - (samples -
  // held()).
  HeldSamples window_;
  EqualizerMemory m_;
};

}  // namespace core
}  // namespace tolmaven

#endif
