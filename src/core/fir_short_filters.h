// Short filters in registers: the outputs with every tap of a filter of at
// most kShortTaps taps, each tap held in a register, windows read straight
// from x.
#ifndef TOLMAVEN_CORE_FIR_SHORT_FILTERS_H
#define TOLMAVEN_CORE_FIR_SHORT_FILTERS_H

#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Filters of at most this many taps keep all of them in registers (as
// many as fit; the rest are read from the stack with each product): their
// outputs with every tap read their windows straight from x, as the
// panels' copying would cost more than their few products.
constexpr int kShortTaps = 16;

// vectors * kLanes doubles (vectors even) of outputs that have every one
// of the taps c[0], c[c_step], ..., c[(taps - 1) * c_step]: double k is
// the sum over t of c[t * c_step] * w[k - t * E], from +0 in ascending t.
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
#pragma GCC unroll 16
  for (int t = 0; t < M; ++t) {
    Lanes x0, x1;
    load(x0, w - t * E);
    load(x1, w + kLanes - t * E);
    sum0 = sum0 + tap[t] * x0;
    sum1 = sum1 + tap[t] * x1;
  }
}

// The short run for M taps over samples of E doubles; whether any output
// is NaN.
template <int M, int E>
inline __attribute__((always_inline)) bool add_all_taps(const ShortRun& run) {
  Lanes tap[M];
  for (int t = 0; t < M; ++t) broadcast(tap[t], run.c[t * run.c_step]);
  Lanes zero;
  broadcast(zero, 0.0);
  // Stays a zero unless an output is NaN (0 * NaN is NaN; so is 0 * Inf,
  // and Inf - Inf, which only ask for a closer look).
  Lanes probe = zero;
  const Destination& to = run.to;
  for (std::ptrdiff_t v = 0; v < run.vectors; v += 2) {
    Lanes sum0, sum1;
    short_sums<M, E>(tap, run.w + v * kLanes, sum0, sum1);
    probe = probe + (sum0 + sum1) * zero;
    if (to.contiguous()) {
      store(to.out + v * kLanes, sum0);
      store(to.out + (v + 1) * kLanes, sum1);
    } else {
      // Copies, so that the sums' own addresses never escape into a call
      // and they stay in registers.
      const Lanes first = sum0, second = sum1;
      to.put(v * kLanes / E, first);
      to.put((v + 1) * kLanes / E, second);
    }
  }
  return any_nan(probe);
}

template <int... M>
struct ShortFilters {
  // add_all_taps<taps>, for taps among M.
  static inline __attribute__((always_inline)) bool run(std::ptrdiff_t taps,
                                                        const ShortRun& r) {
    bool nan = false;
    const bool done[] = {
        (taps == M && (nan = r.to.E == 1 ? add_all_taps<M, 1>(r) : add_all_taps<M, 2>(r),
                       true))...};
    (void)done;
    return nan;
  }
};

bool add_short_filter(std::ptrdiff_t taps, const ShortRun& run) {
  return ShortFilters<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                      16>::run(taps, run);
}

TOLMAVEN_VARIANT_END

#endif
