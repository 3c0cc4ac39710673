// The FIR engine's one kind of sum, and the phase that describes it.
//
// Full linear convolution, and the phases of upfirdn, are one kind of sum:
// a convolution of x with taps c, decimated by D,
//
//   y[s] = sum over t = lo(s) .. hi(s) of c[t * c_step] * x[s * D + q - t],
//   lo(s) = max(0, s * D + q - n + 1),  hi(s) = min(s * D + q, taps - 1),
//
// for a signal x of n samples of E doubles each (E = 1 real, 2 for the
// interleaved real and imaginary parts of a complex signal), channel by
// channel. conv is D = 1, q = 0, c = h; a phase of upfirdn takes every
// up-th tap. Each y[s] is summed from +0 in ascending t, each product
// rounded before it is added. Outputs are independent, so a block of
// kBlock consecutive doubles of y is computed at once, one SIMD lane per
// double, each lane adding its own terms in that same order. The vector
// loop takes only the t that lie in the range of every output of the
// block; each output adds its other terms (at the ragged ends, where lo
// and hi move with s) one at a time. No element outside an output's own
// range is read or multiplied: 0 * Inf would make a NaN that the plain
// sum never makes.
//
// When both operands of a sum or product are NaN (R's NA is a NaN), x86
// keeps the first one's payload, so the plain sum in R, s <- s + h * x,
// gives the first NA or NaN it meets. The compiler may swap the operands
// of + and *, and does in the loops below; that changes nothing but the
// payload of a NaN result. So every output that comes out NaN is summed
// again one term at a time with the operands' order pinned (exact_output).
//
// How the outputs are summed (blocks, panels, short filters, decimated
// streams) is chosen in fir_strategy.h, whose table says which shapes
// take which path.
#ifndef TOLMAVEN_CORE_FIR_PHASE_H
#define TOLMAVEN_CORE_FIR_PHASE_H

#include <algorithm>
#include <cstddef>

#include "core/kernels.h"
#include "core/lanes.h"

TOLMAVEN_VARIANT_BEGIN

// Doubles per block: kVectors independent accumulators of kLanes doubles,
// enough additions in flight to keep the floating-point adders busy.
constexpr int kVectors = 8;
constexpr int kBlock = kLanes * kVectors;

// Doubles per line of the cache, the step of the hints that fetch input
// ahead of its use.
constexpr std::ptrdiff_t kLineDoubles = 64 / sizeof(double);

// Doubles of the stack buffer that holds a decimated phase's input
// deinterleaved, a chunk of outputs at a time.
constexpr int kStreams = 6144;

// A run of terms of one block, in the order they are added: the
// coefficient and the window (lane 0 of the block) of the first term. The
// windows of a decimated sum lie in D streams of the input, stream b at
// w - b * stride (b counting down from `stream` in the first term): the
// next term's window is one stream down, or after stream 0 back at stream
// D - 1, one sample (E doubles) earlier. With D = 1 every term's window is
// one sample before the last.
struct Terms {
  const double* c;
  std::ptrdiff_t c_step;
  const double* w;
  std::ptrdiff_t count;
  std::ptrdiff_t D;
  std::ptrdiff_t stream;
  std::ptrdiff_t stride;
  std::ptrdiff_t E;
};

// Where a run of outputs goes: output j's E doubles at out + j * step.
struct Destination {
  double* out;
  std::ptrdiff_t step;
  std::ptrdiff_t E;

  bool contiguous() const { return step == E; }

  // The kLanes doubles of v, kLanes / E outputs from output j on.
  void put(std::ptrdiff_t j, const Lanes& v) const {
    if (contiguous()) {
      store(out + j * E, v);
      return;
    }
    double lanes[kLanes];
    store(lanes, v);
    if (E == 1) {
      for (int i = 0; i < kLanes; ++i) out[(j + i) * step] = lanes[i];
    } else {
      for (int i = 0; i < kLanes / 2; ++i) {
        out[(j + i) * step] = lanes[2 * i];
        out[(j + i) * step + 1] = lanes[2 * i + 1];
      }
    }
  }
};

// a + b and a * b, but a's NaN (made quiet, as the hardware makes it)
// when a is NaN: in whichever order the compiler puts the operands, a
// single NaN operand is what the result carries.
inline double first_nan_sum(double a, double b) { return a != a ? a + 0.0 : a + b; }
inline double first_nan_product(double a, double b) { return a != a ? a + 0.0 : a * b; }

// Whether any of y[0 .. n - 1] is NaN.
inline bool any_nan(const double* y, std::ptrdiff_t n) {
  bool nan = false;
  for (std::ptrdiff_t i = 0; i < n; ++i) nan |= y[i] != y[i];
  return nan;
}

// A signal x of n samples of E doubles and the taps c[t * c_step], t = 0
// .. taps - 1: what a Phase sums, and what upfirdn's polyphase filter
// splits into phases.
struct Filtering {
  const double* x;
  std::ptrdiff_t n;
  std::ptrdiff_t E;
  const double* c;
  std::ptrdiff_t c_step;
  std::ptrdiff_t taps;
};

// The filtering decimated by D from sample q on (see above).
struct Phase : Filtering {
  std::ptrdiff_t D;
  std::ptrdiff_t q;

  // The sample that term 0 of output s multiplies.
  std::ptrdiff_t at(std::ptrdiff_t s) const { return s * D + q; }
  std::ptrdiff_t lo(std::ptrdiff_t s) const { return std::max<std::ptrdiff_t>(0, at(s) - n + 1); }
  std::ptrdiff_t hi(std::ptrdiff_t s) const { return std::min(at(s), taps - 1); }

  // sum continued with the terms t = t_from .. t_to of channel ch of
  // output s, in order.
  double add_terms(double sum, std::ptrdiff_t s, std::ptrdiff_t ch, std::ptrdiff_t t_from,
                   std::ptrdiff_t t_to) const {
    const double* xs = x + at(s) * E + ch;
    for (std::ptrdiff_t t = t_from; t <= t_to; ++t) {
      sum = sum + c[t * c_step] * xs[-t * E];
    }
    return sum;
  }

  // Output s, all its channels, into y[0 .. E - 1].
  void output(double* y, std::ptrdiff_t s) const {
    for (std::ptrdiff_t ch = 0; ch < E; ++ch) y[ch] = add_terms(0.0, s, ch, lo(s), hi(s));
  }

  // Channel ch of output s with the NaN of the plain sum: the first
  // operand's when both are NaN.
  double exact_output(std::ptrdiff_t s, std::ptrdiff_t ch) const {
    const double* xs = x + at(s) * E + ch;
    double sum = 0.0;
    for (std::ptrdiff_t t = lo(s); t <= hi(s); ++t) {
      sum = first_nan_sum(sum, first_nan_product(c[t * c_step], xs[-t * E]));
    }
    return sum;
  }

  // Outputs s_first .. s_first + count - 1 into `to` (output s_first
  // first). Those that come out NaN are summed again by exact_output.
  void outputs(std::ptrdiff_t s_first, std::ptrdiff_t count, const Destination& to) const {
    if (!sums(s_first, count, to)) return;
    for (std::ptrdiff_t s = s_first; s < s_first + count; ++s) {
      double* y = to.out + (s - s_first) * to.step;
      for (std::ptrdiff_t ch = 0; ch < E; ++ch) {
        if (y[ch] != y[ch]) y[ch] = exact_output(s, ch);
      }
    }
  }

 private:
  // The outputs in any order of the operands (see above); whether any is
  // NaN.
  bool sums(std::ptrdiff_t s_first, std::ptrdiff_t count, const Destination& to) const;
  // The strategies sums() chooses among, for D = 1 and for D > 1.
  bool undecimated_sums(std::ptrdiff_t s_first, std::ptrdiff_t count,
                        const Destination& to) const;
  bool decimated_sums(std::ptrdiff_t s_first, std::ptrdiff_t count,
                      const Destination& to) const;

  // Outputs s_begin .. s_end - 1 one at a time, into `to` from output
  // s_first; whether any is NaN.
  bool one_by_one(std::ptrdiff_t s_begin, std::ptrdiff_t s_end, std::ptrdiff_t s_first,
                  const Destination& to) const {
    bool nan = false;
    for (std::ptrdiff_t s = s_begin; s < s_end; ++s) {
      double* y = to.out + (s - s_first) * to.step;
      output(y, s);
      nan |= any_nan(y, E);
    }
    return nan;
  }

  // The outputs of the block from s0 (kBlock / E of them) into y; the
  // block's shared terms read their windows from the deinterleaved
  // streams of `chunk` when D > 1.
  struct Streams {
    const double* base;  // sample u * D + b of x at base + b * stride + u * E
    std::ptrdiff_t stride;
  };
  void block(double* y, std::ptrdiff_t s0, const Streams& streams) const;
  // One block into `to`, through a stack buffer unless the outputs lie
  // side by side there.
  bool block_to(std::ptrdiff_t s0, std::ptrdiff_t j, const Destination& to,
                const Streams& streams) const;
  Streams deinterleave(std::ptrdiff_t s_first, std::ptrdiff_t count, double* buffer) const;
  // Outputs s .. s + kLanes * span - 1 lanes apart, span a multiple of
  // kRegisterVectors whose panel of span * D + taps rows fits the stack
  // buffer, summed over the terms t_from
  // .. t_to, which must hold all of each output's terms; a term whose
  // sample does not exist multiplies +0 instead, which with a finite tap
  // makes a zero that leaves the sum as it was (from +0 a sum is never
  // -0). Output s_first is the first of `to`; nan is set when an output
  // is NaN.
  void panel_block(std::ptrdiff_t s, std::ptrdiff_t span, std::ptrdiff_t t_from, std::ptrdiff_t t_to,
                   std::ptrdiff_t s_first, const Destination& to, bool& nan) const;
  // Outputs s .. s + kLanes * kWindowVectors - 1 of a real decimated
  // phase, each with every tap, taps >= kLanes, into `to` from output
  // s_first; nan is set when an output is NaN.
  void window_block(std::ptrdiff_t s, std::ptrdiff_t s_first, const Destination& to,
                    bool& nan) const;
  std::ptrdiff_t chunk_outputs() const;
  bool decimated(std::ptrdiff_t s_begin, std::ptrdiff_t s_end, std::ptrdiff_t s_first,
                 const Destination& to) const;
};

static_assert(kBlockOutputs % kBlock == 0, "ranges of whole blocks");

TOLMAVEN_VARIANT_END

#endif
