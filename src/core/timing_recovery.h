// Symbol timing recovery: a polyphase bank of matched filters with its
// derivative bank, a timing error detector and a second-order loop, taking
// a complex signal of about sps samples per symbol in blocks of any
// lengths and giving one matched-filter sample per symbol with the instant
// it was taken at.
//
// The matched filter is the square-root raised-cosine pulse_taps(alpha,
// span, sps) (pulse_design.h); arm p of `arms` is the same pulse at a
// fraction p / arms of a sample, so that with N = span * sps taps from
// sample n the arm gives the matched filter's output at the time n - N / 2
// + p / arms of the input. Every arm is divided by the energy of arm 0,
// which is then pulse_taps()'s filter to the bit; the slope bank holds the
// pulse's derivative at the same times (a four-point central difference of
// the accurate pulse), scaled alike.
//
// Each symbol is sampled at the loop's estimate of its instant t_k (in
// samples of the input, the first sample at 0) by the arm nearest to it;
// the detector's error e_k drives the loop filter (loop_filter.h), whose
// output v_k = K1 e_k + integral sets the step after next, t_{k+2} =
// t_{k+1} + sps + v_k, as in an interpolator whose next strobe is set
// before the error arrives. Steering the very next sample by e_k would
// correlate that sample's offset with the pattern noise of the symbols
// the two errors share, and bias the lock (by about a hundredth of a
// symbol for the maximum-likelihood detector at B_n T = 0.005); one
// symbol's delay removes it and costs the loop nothing at the bandwidths
// it is designed for. The step is kept within [sps / 2, 3 sps / 2] and
// the integral within +-sps / 2. A symbol is given
// once the samples it needs have arrived, so the outputs of any cutting
// of a signal into blocks are the same, to the bit. A non-finite error (a
// sample with NaN or Inf in it) leaves the loop as it was.
//
// The detectors, each positive when the symbol lies later than sampled,
// for y the matched filter's output:
// - maximum likelihood (non-data-aided): Re(conj(y(t_k)) y'(t_k)), y'
//   from the slope bank: the gradient of |y|^2;
// - Gardner: Re(conj(y(t_k - 1/2)) (y(t_{k-1}) - y(t_k))), the middle
//   sample at (t_{k-1} + t_k) / 2;
// - Mueller-Muller: Re(conj(a_{k-1}) y(t_k) - conj(a_k) y(t_{k-1})) with
//   a_k the nearest point of a constellation (symbol_slicer.h): decision
//   directed, so for a signal whose carrier is already in place.
// Their gains near lock (for symbols of unit average energy at the matched
// filter's output) come from the raised-cosine pulse, the matched filter
// convolved with itself, and set the loop's bandwidth.
//
// Standard C++ only; nothing here calls R or throws, and a loop belongs to
// one caller at a time.
#ifndef TOLMAVEN_CORE_TIMING_RECOVERY_H
#define TOLMAVEN_CORE_TIMING_RECOVERY_H

#include <cstddef>
#include <vector>

#include "core/codes.h"
#include "core/held_samples.h"
#include "core/loop_memory.h"
#include "core/symbol_slicer.h"

namespace tolmaven {
namespace core {

// What the loop keeps between blocks, besides its last samples: each a
// double, named as R's state names them.
#define TOLMAVEN_TIMING_MEMORY(X)                                           \
  X(instant)          /* the next symbol's instant, samples from sample 0 */ \
  X(integral)         /* the loop's integral: the period's excess over sps */ \
  X(correction)       /* the loop filter's output, for the next step */      \
  X(last_instant)     /* the last symbol's instant */                        \
  X(last_re)          /* its matched filter output */                        \
  X(last_im)                                                                 \
  X(last_decision_re) /* its decision (Mueller-Muller) */                    \
  X(last_decision_im)                                                        \
  X(samples)          /* samples taken */                                    \
  X(symbols)          /* symbols given */

struct TimingMemory {
  TOLMAVEN_TIMING_MEMORY(TOLMAVEN_MEMORY_FIELD)
};

// The fixed part of a loop.
struct TimingDesign {
  std::size_t sps = 0;     // nominal samples per symbol, at least 2
  std::size_t arms = 0;    // filters of the bank, at least 1
  std::size_t length = 0;  // taps per arm, span * sps + 1
  int detector = kMaximumLikelihood;
  double proportional = 0.0, integral = 0.0;  // the loop's gains
};

// The most arms a bank has: far more than any interpolation needs.
constexpr std::size_t kMostArms = 65536;

// The design for these parameters, its gains from the loop's bandwidth
// B_n T and damping; false where they are refused: sps below 2, no arms
// or more than kMostArms,
// a span and sps that pulse_taps() refuses, alpha outside [0, 1] (0 and 1
// included), a bandwidth not in (0, 1), a damping not positive, an unknown
// detector.
bool timing_design(std::size_t sps, double alpha, std::size_t span,
                   std::size_t arms, int detector, double bandwidth,
                   double damping, TimingDesign& design) noexcept;

// The banks of a design: arms * length taps each, arm p at p * length.
void timing_banks(const TimingDesign& design, double alpha, std::size_t span,
                  double* bank, double* slopes) noexcept;

// The samples a loop keeps between blocks: enough for the longest window
// any symbol to come may need.
std::size_t timing_history(const TimingDesign& design) noexcept;

// A loop's first memory: its first symbol at `instant`.
TimingMemory timing_start(const TimingDesign& design, double instant) noexcept;

// The most symbols n more samples give.
std::size_t timing_most_symbols(const TimingDesign& design, std::size_t n) noexcept;

class TimingRecovery {
 public:
  // The banks are copied. The slicer matters to Mueller-Muller alone.
  TimingRecovery(const TimingDesign& design, const double* bank,
                 const double* slopes, const Slicer& slicer);

  // Takes the memory and the last timing_history() samples ((re, im)
  // pairs, oldest first); false where the memory is not one the loop can
  // reach (not finite, the next instant before samples already passed, a
  // step or integral out of bounds), with nothing taken.
  bool restore(const TimingMemory& memory, const double* held) noexcept;
  // The same out.
  void save(TimingMemory& memory, double* held) const noexcept;

  // Takes n samples x ((re, im) pairs) and writes the symbols they
  // complete (pairs) to y and their instants to instants, at most
  // timing_most_symbols(n); returns how many.
  std::size_t run(const double* x, std::size_t n, double* y,
                  double* instants) noexcept;

 private:
  struct Tap {
    long long newest;  // the index of the window's last sample
    std::size_t arm;
  };
  Tap locate(double instant) const;
  const double* window_re(long long newest) const;
  const double* window_im(long long newest) const;
  double error(const Tap& at, double& y_re, double& y_im, double& a_re,
               double& a_im) const;
  std::size_t symbols_ready(double* y, double* instants);

  TimingDesign design_;
  Slicer slicer_;
  std::vector<double> bank_, slopes_;  // each arm in reverse
  double half_;  // the filter's delay, (length - 1) / 2
  int arm_shift_;  // log2(arms) where arms is a power of two, else -1
  std::size_t history_;
  // Sample s of the signal is window_'s sample s - origin_.
  HeldSamples window_;
  long long origin_ = 0, samples_ = 0;
  TimingMemory m_;
};

}  // namespace core
}  // namespace tolmaven

#endif
