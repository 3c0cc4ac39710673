// Register filters: the outputs with every tap of a filter of at most
// kRegisterTaps taps, each output's sum held in a register from its first
// term to its last, windows read straight from x.
#ifndef TOLMAVEN_CORE_FIR_SHORT_FILTERS_H
#define TOLMAVEN_CORE_FIR_SHORT_FILTERS_H

#include <utility>

#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Filters of at most kShortTaps taps (16 with 4 lanes, 24 with the 32
// registers of 8) keep all of them in registers (as many as fit; the rest
// are read from the stack with each product), a pair of vectors of
// outputs at a time. Longer ones, up to register_taps(E),
// read each tap from a broadcast copy on the stack, kLongVectors vectors
// of outputs at a time: one load of a tap serves them all, and that many
// chains of additions in flight hide their latency. Both read their
// windows straight from x, as the panels' copying in and out would cost
// more than it saves below that length. The hand-overs are where
// the paths on either side cost about the same per tap, so that the time
// per tap has no step.
constexpr int kShortTaps = kLanes == 8 ? 24 : 16;
constexpr std::ptrdiff_t kRegisterTaps = 128;
// The longest filter the register filters take over samples of E
// doubles. On 8 lanes the panels cost less per tap than the long register
// filter from 33 real taps on (at 96 to 128, two thirds of its time);
// complex samples, twice the work per window, keep it to kRegisterTaps.
constexpr std::ptrdiff_t register_taps(std::ptrdiff_t E) {
  return kLanes == 8 && E == 1 ? 32 : kRegisterTaps;
}
// Three eighths of the vector registers: 6 of the 16 of 4 lanes, 12 of
// the 32 of 8 lanes.
constexpr int kLongVectors = 6 * kLanes / 4;
// Taps added per step of the long filters' loop, unrolled whole: 24 terms
// a step.
constexpr int kTapChunk = 24 / kLongVectors;

// The vectors of outputs a register filter of `taps` taps sums at once.
constexpr std::ptrdiff_t register_vectors(std::ptrdiff_t taps) {
  return taps <= kShortTaps ? 2 : kLongVectors;
}

// vectors * kLanes doubles (vectors a multiple of register_vectors(taps))
// of outputs that have every one of the taps c[0], c[c_step], ..., c[(taps
// - 1) * c_step]: double k is the sum over t of c[t * c_step] * w[k - t *
// E], from +0 in ascending t.
struct ShortRun {
  const double* c;
  std::ptrdiff_t c_step;
  const double* w;
  std::ptrdiff_t vectors;
  Destination to;
};

// The vector of outputs from w on, and the next, for M taps over samples
// of E doubles: each its own chain of additions, the windows read straight
// from x.
template <int M, int E>
inline __attribute__((always_inline)) void short_sums(const Lanes* tap,
                                                      const double* w,
                                                      Lanes& sum0, Lanes& sum1) {
  broadcast(sum0, 0.0);
  broadcast(sum1, 0.0);
#pragma GCC unroll 32
  for (int t = 0; t < M; ++t) {
    Lanes x0, x1;
    load(x0, w - t * E);
    load(x1, w + kLanes - t * E);
    sum0 = sum0 + tap[t] * x0;
    sum1 = sum1 + tap[t] * x1;
  }
}

// Writes N vectors of sums as the outputs of vectors v .. v + N - 1 and
// adds to probe a term that stays zero unless a sum is NaN (0 * NaN is
// NaN; so is 0 * Inf, and Inf - Inf, which only ask for a closer look).
template <int N, int E>
inline __attribute__((always_inline)) void put_sums(const Lanes (&sum)[N], std::ptrdiff_t v,
                                                    const Destination& to, Lanes& probe) {
  Lanes all = sum[0];
#pragma GCC unroll 16
  for (int k = 1; k < N; ++k) all = all + sum[k];
  Lanes zero;
  broadcast(zero, 0.0);
  probe = probe + all * zero;
  if (to.contiguous()) {
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k) store(to.out + (v + k) * kLanes, sum[k]);
  } else {
    // Copies, so that the sums' own addresses never escape into a call
    // and they stay in registers.
    Lanes copy[N];
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k) copy[k] = sum[k];
    for (int k = 0; k < N; ++k) to.put((v + k) * kLanes / E, copy[k]);
  }
}

// The short run for M taps over samples of E doubles; whether any output
// is NaN.
template <int M, int E>
inline __attribute__((always_inline)) bool add_all_taps(const ShortRun& run) {
  Lanes tap[M];
  for (int t = 0; t < M; ++t) broadcast(tap[t], run.c[t * run.c_step]);
  Lanes probe;
  broadcast(probe, 0.0);
  for (std::ptrdiff_t v = 0; v < run.vectors; v += 2) {
    Lanes sum[2];
    short_sums<M, E>(tap, run.w + v * kLanes, sum[0], sum[1]);
    put_sums<2, E>(sum, v, run.to, probe);
  }
  return any_nan(probe);
}

// add_all_taps<taps>, for taps among I + 1.
template <int... I>
inline __attribute__((always_inline)) bool add_short_filter(std::integer_sequence<int, I...>,
                                                            std::ptrdiff_t taps,
                                                            const ShortRun& r) {
  bool nan = false;
  const bool done[] = {(taps == I + 1 && (nan = r.to.E == 1 ? add_all_taps<I + 1, 1>(r)
                                                            : add_all_taps<I + 1, 2>(r),
                                          true))...};
  (void)done;
  return nan;
}

// sum[k] = sum[k] + tap * w[k * kLanes ..], k = 0 .. kLongVectors - 1:
// one tap's terms of a long filter's vectors, w the window of the first.
inline __attribute__((always_inline)) void add_tap_terms(Lanes (&sum)[kLongVectors],
                                                         const Lanes& tap,
                                                         const double* w) {
#pragma GCC unroll 16
  for (int k = 0; k < kLongVectors; ++k) {
    Lanes xk;
    load(xk, w + k * kLanes);
    sum[k] = sum[k] + tap * xk;
  }
}

// The run for kShortTaps < taps <= kRegisterTaps over samples of E
// doubles; whether any output is NaN.
template <int E>
bool add_long_filter(std::ptrdiff_t taps, const ShortRun& run) {
  alignas(sizeof(Lanes)) Lanes tap[kRegisterTaps];
  for (std::ptrdiff_t t = 0; t < taps; ++t) broadcast(tap[t], run.c[t * run.c_step]);
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes probe = zero;
  for (std::ptrdiff_t v = 0; v < run.vectors; v += kLongVectors) {
    const double* w = run.w + v * kLanes;
    Lanes sum[kLongVectors];
#pragma GCC unroll 16
    for (int k = 0; k < kLongVectors; ++k) sum[k] = zero;
    std::ptrdiff_t t = 0;
    for (; t + kTapChunk <= taps; t += kTapChunk) {
      // Each chunk loads its windows afresh: carrying them over from the
      // last chunk instead would leave too few registers for the sums.
      asm volatile("" ::: "memory");
#pragma GCC unroll 4
      for (int u = 0; u < kTapChunk; ++u) add_tap_terms(sum, tap[t + u], w - (t + u) * E);
    }
    for (; t < taps; ++t) add_tap_terms(sum, tap[t], w - t * E);
    put_sums<kLongVectors, E>(sum, v, run.to, probe);
  }
  return any_nan(probe);
}

// The run of a filter of at most kRegisterTaps taps; whether any output is
// NaN.
bool add_register_filter(std::ptrdiff_t taps, const ShortRun& run) {
  if (taps > kShortTaps) {
    return run.to.E == 1 ? add_long_filter<1>(taps, run) : add_long_filter<2>(taps, run);
  }
  return add_short_filter(std::make_integer_sequence<int, kShortTaps>(), taps, run);
}

TOLMAVEN_VARIANT_END

#endif
