// The windows of input samples that ranges of upfirdn's outputs take: the
// one rule by which outputs computed apart are the bits of upfirdn() of
// the whole signal, for the stateful filter (stream_filter.h) and for the
// jobs that compute ranges of outputs each from its own window (R's
// upfirdn_sigmf() and upfirdn_split()).
//
// Output k takes the samples ceil((k * down - m + 1) / up) .. k * down / up
// (rounded down). A window starts at a multiple of align = down / gcd(up,
// down) samples, where an output's polyphase phase in the window is its
// phase in the whole signal: output k of the whole is output k - shift of
// a window from sample s, shift = s / align * (up / gcd(up, down)); each is
// then the same sum of the same products in the same order.
#ifndef TOLMAVEN_CORE_UPFIRDN_WINDOWS_H
#define TOLMAVEN_CORE_UPFIRDN_WINDOWS_H

#include <cstddef>

namespace tolmaven {
namespace core {

// The m taps and the rates, with align and phases = up / gcd(up, down).
// For up and down of at least 1 and at most 2^62, and outputs k below
// upfirdn_count(), every product here fits in 64 bits.
struct UpfirdnGrid {
  std::size_t m, up, down, align, phases;
  UpfirdnGrid(std::size_t m, std::size_t up, std::size_t down);
};

// The first sample of a window for outputs from k on, of n samples so far:
// the multiple of align at or below the first sample that output k takes
// (or the next sample to come, or k * down / up where k takes none).
std::size_t window_start(const UpfirdnGrid& g, std::size_t k, std::size_t n);

// The number in the whole signal of the first output of a window from
// sample `start`, a multiple of align.
inline std::size_t window_shift(const UpfirdnGrid& g, std::size_t start) {
  return start / g.align * g.phases;
}

// The input samples that outputs first .. first + count - 1 of upfirdn()
// of n samples take: a window of `size` samples from `start`, whose outputs
// are those of the whole from `shift` on.
struct UpfirdnWindow {
  std::size_t start, size, shift;
};
UpfirdnWindow window_of(const UpfirdnGrid& g, std::size_t first, std::size_t count,
                        std::size_t n);

// The outputs that n samples complete, those k with k * down < n * up, and
// upfirdn() of them has: at most its length. std::size_t(-1) where
// upfirdn_length() refuses n samples.
std::size_t ready_outputs(const UpfirdnGrid& g, std::size_t n);

}  // namespace core
}  // namespace tolmaven

#endif
