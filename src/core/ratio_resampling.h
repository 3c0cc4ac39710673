// Resampling at any ratio: a signal's value at times that fall anywhere
// between its samples, from a polyphase bank of interpolators with linear
// interpolation between adjacent arms. Standard C++ only: pointers and
// sizes, no R. Nothing here allocates, throws or keeps state, so any
// thread may call it on buffers of its own.
//
// Output k (from 0) is the signal at the time k * step, in input samples:
// step is kept exactly, in 64.64 fixed point, and each time is worked out
// from k alone, so however the outputs are cut into calls, each is the
// same arithmetic on the same samples. At a time i + mu (i whole, mu in
// [0, 1)), the output is
//   a + w * (b - a),   a = sum_j row_p[j] x[i - K + 1 + j],
//                      b = sum_j row_{p+1}[j] x[i - K + 1 + j],
// over j = 0 .. 2K - 1, where p + w = mu * phases (p whole, w in [0, 1]):
// the interpolators of rows p and p + 1 of the bank, at the fractions
// p / phases and (p + 1) / phases, weighted linearly. Each sum runs in
// ascending j, the even and the odd j in two partial sums added last.
// Samples outside the signal are zeros. The bank's design (its low-pass
// and how many phases) decides the accuracy; R/ratio.R makes it.
#ifndef TOLMAVEN_CORE_RATIO_RESAMPLING_H
#define TOLMAVEN_CORE_RATIO_RESAMPLING_H

#include <cstddef>
#include <cstdint>

namespace tolmaven {
namespace core {

// A time in input samples: its whole samples and its fraction, in units of
// 2^-64.
struct SampleTime {
  std::uint64_t whole;
  std::uint64_t fraction;
};

// Whether a step between outputs, in input samples, is one the functions
// here take: from 2^-12 to 2^20, where sample_time() holds it exactly.
inline bool step_accepted(double samples) noexcept {
  return samples >= 0x1p-12 && samples <= 0x1p20;
}

// An accepted step as a SampleTime, exactly.
SampleTime sample_time(double samples) noexcept;

// The time of output k, k * step exactly; k * step must be below 2^62.
SampleTime output_time(SampleTime step, std::uint64_t k) noexcept;

// The number of outputs whose times come before sample n: the k >= 0 with
// k * step < n. The outputs of a signal of n samples.
std::uint64_t outputs_before(SampleTime step, std::uint64_t n) noexcept;

// The bank: phases + 1 rows of `width` taps (width even, 2K), row p the
// interpolator at the fraction p / phases, phases = 2^phase_bits.
struct InterpolatorBank {
  const double* taps;
  std::size_t width;
  unsigned phase_bits;
};

// The outputs that samples 0 .. n - 1 complete while more may follow: the
// k whose every sample, up to i + K for the time i + mu, has come.
std::uint64_t outputs_complete(SampleTime step, std::size_t width, std::uint64_t n) noexcept;

// The first sample that output k takes, i - K + 1, which may be negative.
std::int64_t first_sample(SampleTime step, std::size_t width, std::uint64_t k) noexcept;

// Outputs first .. first + count - 1 into out (pairs for a complex x),
// from the signal's samples origin .. origin + held - 1 in x (real, or
// (re, im) pairs where x_complex); the other samples are taken as zero,
// so x must hold every sample of the signal those outputs take. out must
// not overlap x.
void resample_at_ratio(const InterpolatorBank& bank, SampleTime step, const double* x,
                       std::int64_t origin, std::size_t held, bool x_complex,
                       std::uint64_t first, std::size_t count, double* out) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
