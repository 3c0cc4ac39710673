// upfirdn a block at a time: a filter that keeps the input samples that
// outputs still to come need, and its place in the signal, between calls.
// The concatenated outputs of any cutting of a signal into blocks are the
// bits of upfirdn() of the whole (kernels.h): each output is computed over
// a window of the held samples that contains every sample it takes, and
// starts where the output's polyphase phase is the whole signal's
// (core/upfirdn_windows.h). The one implementation of the filter, behind
// the C++ API's UpfirdnFilter and R's upfirdn_filter(), which keeps the
// state in an R value and resumes a filter from it for each block
// (stream_routines.cpp).
//
// A filter is owned by one caller at a time; distinct filters may be used
// on distinct threads at once. Nothing here calls R or throws.
#ifndef TOLMAVEN_CORE_STREAM_FILTER_H
#define TOLMAVEN_CORE_STREAM_FILTER_H

#include <cstddef>

#include "core/codes.h"

namespace tolmaven {

// Opaque outside this library: other packages hold a pointer to it.
struct UpfirdnFilterState;

namespace core {

// The largest up and down a filter takes, so that every index it works
// out fits in 64 bits.
constexpr std::size_t kMaxStreamFactor = 2147483647;

// Samples a filter copies into its history per step of a long block: the
// memory it holds is bounded by this and its taps, whatever the caller's
// block sizes.
constexpr std::size_t kStreamStep = 8192;

// A new filter with a copy of the m taps h ((re, im) pairs when
// h_complex), for a real or (x_complex) complex signal; null when m is 0,
// up or down is 0 or above kMaxStreamFactor, or memory is short.
UpfirdnFilterState* stream_filter_new(const double* h, std::size_t m,
                                      bool h_complex, bool x_complex,
                                      std::size_t up,
                                      std::size_t down) noexcept;

// An independent copy of the filter in its present state; null when
// memory is short.
UpfirdnFilterState* stream_filter_copy(const UpfirdnFilterState* f) noexcept;

// A filter's place in its signal: the first sample it holds, the samples
// it has taken and the outputs it has returned.
struct StreamPosition {
  std::size_t origin, seen, emitted;
};

// Whether blocks reach the place `at`, holding `held` samples, of a filter
// of m taps and the rates up and down (as stream_filter_new() takes
// them): every output the samples complete returned, the window from
// where the next output's starts, every sample since held. kPlaceReached,
// or the first of these that fails (kEmittedElsewhere, kOriginElsewhere,
// kHeldElsewhere) with `expected` set to what blocks leave there:
// std::size_t(-1) for the outputs where no filter takes at.seen samples.
StateFault stream_position_fault(std::size_t m, std::size_t up, std::size_t down,
                                 std::size_t held, StreamPosition at,
                                 std::size_t& expected) noexcept;

// A filter as stream_filter_new() makes it, resumed at the place `at`
// with the `held` samples history (pairs for a complex signal) it holds
// there; null where stream_filter_new() refuses the taps and rates, where
// blocks do not reach that place, or where memory is short.
UpfirdnFilterState* stream_filter_resume(const double* h, std::size_t m, bool h_complex,
                                         bool x_complex, std::size_t up, std::size_t down,
                                         const double* history, std::size_t held,
                                         StreamPosition at) noexcept;

// The same into the existing filter f, whose buffers are kept and grown
// where they are short: f is then the resumed filter, as if made anew.
// false, with f unchanged but for its buffers' room, where
// stream_filter_resume() would give null.
bool stream_filter_resume_into(UpfirdnFilterState* f, const double* h, std::size_t m,
                               bool h_complex, bool x_complex, std::size_t up,
                               std::size_t down, const double* history, std::size_t held,
                               StreamPosition at) noexcept;

// The filter's place, and the samples it holds (held of them, pairs for a
// complex signal), valid until the filter next changes.
StreamPosition stream_filter_position(const UpfirdnFilterState* f) noexcept;
const double* stream_filter_history(const UpfirdnFilterState* f,
                                    std::size_t& held) noexcept;

// Frees the filter (null is fine).
void stream_filter_free(UpfirdnFilterState* f) noexcept;

// Back to the start of a new signal: no samples seen, none held.
void stream_filter_reset(UpfirdnFilterState* f) noexcept;

// The outputs stream_filter_block() of n more samples would give, or
// std::size_t(-1) when the signal would grow too long for upfirdn_length().
std::size_t stream_filter_outputs(const UpfirdnFilterState* f,
                                  std::size_t n) noexcept;

// The outputs stream_filter_flush() would give.
std::size_t stream_filter_tail(const UpfirdnFilterState* f) noexcept;

// Takes the n samples x (pairs for a complex signal) and writes the
// outputs they complete, stream_filter_outputs(f, n) of them (pairs when
// the signal or the taps are complex), to out, which must not overlap x.
// false, with nothing changed or written, when the signal would grow too
// long or memory is short.
bool stream_filter_block(UpfirdnFilterState* f, const double* x,
                         std::size_t n, double* out) noexcept;

// Writes the rest of upfirdn()'s outputs, stream_filter_tail(f) of them,
// to out, then resets the filter.
void stream_filter_flush(UpfirdnFilterState* f, double* out) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
