// Resampling in order: upfirdn with down > 1 and many phases (147/160,
// say), whose phases each own too few outputs for the phase-by-phase paths
// to fill their vectors. The outputs that have every tap are summed kLanes
// consecutive outputs to a vector, each lane its own output of its own
// phase, and written once, in order.
//
// Output k sums c[r + t * up] * x[i - t] over t, from +0 in ascending t,
// where r = (k * down) mod up and i = (k * down - r) / up. The phase of
// output k depends on k mod U only (U = up / gcd(up, down)), so the taps
// are laid out once, row t holding c[r_q + t * up] for the positions q =
// 0 .. U + kResamplingGroup - 1 of a period (r_q the phase of output q): a vector
// of taps for any kLanes consecutive outputs is one load from a row. A
// lane's samples x[i - t] for kLanes terms in a row lie side by side in
// x, so kLanes rows of samples, one for each lane's output, transposed in
// registers, give the vectors of samples of kLanes terms (of kLanes / 2
// terms, their real and imaginary parts apart, for a complex signal).
// Phases with one tap fewer than the first take a zero tap for their last
// term, which with a finite sample adds a zero and leaves the sum as it
// was (from +0 a sum is never -0); an output that comes out NaN is summed
// again by its phase's exact_output.
#ifndef TOLMAVEN_CORE_UPFIRDN_RESAMPLING_H
#define TOLMAVEN_CORE_UPFIRDN_RESAMPLING_H

#include <algorithm>
#include <cstddef>

#include "core/fir_panels.h"
#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Vectors of consecutive outputs summed together, each its own chain of
// additions (two for a complex signal), and the outputs they hold.
constexpr int kResamplingVectors = 4;
constexpr std::ptrdiff_t kResamplingGroup = kLanes * kResamplingVectors;

// Doubles of the stack buffer that holds the taps laid out by position:
// T rows of U + kResamplingGroup.
constexpr std::ptrdiff_t kResamplingTaps = 12288;

// The taps of a resampling by up / down, by position in the period of U
// outputs: row t holds, at column q, tap t of the phase of output q, zero
// past the phase's last tap.
struct PositionTaps {
  const double* rows;
  std::ptrdiff_t count;  // T, the taps of phase 0, the most of any phase
  std::ptrdiff_t width;  // U + kResamplingGroup
};

// The outputs of a group: output k0 + j at column q0 + j of the taps, its
// last sample, the i of its term 0, at x + at[j] * E.
struct GroupSamples {
  std::ptrdiff_t q0;
  std::ptrdiff_t at[kResamplingGroup];
};

// The interleaved (re, im) pairs of the lanes of re and im, kLanes / 2
// outputs into each of lo and hi.
inline void interleave_parts(const Lanes& re, const Lanes& im, Lanes& lo, Lanes& hi) {
#if TOLMAVEN_LANES == 4
  lo = TOLMAVEN_SHUFFLE(re, im, 0, 4, 1, 5);
  hi = TOLMAVEN_SHUFFLE(re, im, 2, 6, 3, 7);
#else
  lo = TOLMAVEN_SHUFFLE(re, im, 0, 8, 1, 9, 2, 10, 3, 11);
  hi = TOLMAVEN_SHUFFLE(re, im, 4, 12, 5, 13, 6, 14, 7, 15);
#endif
}

// Outputs of one group, every one with every tap, into y (kResamplingGroup outputs
// of E doubles). A row of kLanes doubles of lane j's samples ends at the
// sample of its term t, so that, transposed, o[kLanes - 1 - a] holds term
// t + a of every lane (E = 1), or o[kLanes - 2 - 2a] and o[kLanes - 1 - 2a]
// the real and imaginary parts of term t + a (E = 2). The last terms,
// fewer than a row's, come from the rows that end at the last term's
// sample. Whether any output is NaN.
template <int E>
inline bool resampling_group(const PositionTaps& taps, const double* x,
                             const GroupSamples& g, double* y) {
  constexpr int kTerms = kLanes / E;  // terms of a row of samples
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes sum[kResamplingVectors][E];
#pragma GCC unroll 4
  for (int v = 0; v < kResamplingVectors; ++v) {
#pragma GCC unroll 2
    for (int e = 0; e < E; ++e) sum[v][e] = zero;
  }
  const std::ptrdiff_t T = taps.count;
  // Adds terms t0 + a for a = from .. kTerms - 1 from rows ending at the
  // samples of term t0.
  auto add_terms = [&](std::ptrdiff_t t0, int from) __attribute__((always_inline)) {
#pragma GCC unroll 4
    for (int v = 0; v < kResamplingVectors; ++v) {
      Lanes r[kLanes], o[kLanes];
#pragma GCC unroll 8
      for (int j = 0; j < kLanes; ++j) {
        load(r[j], x + (g.at[v * kLanes + j] - t0 - (kTerms - 1)) * E);
      }
      transpose(o, r);
      const double* column = taps.rows + g.q0 + v * kLanes;
#pragma GCC unroll 8
      for (int a = from; a < kTerms; ++a) {
        Lanes tap;
        load(tap, column + (t0 + a) * taps.width);
#pragma GCC unroll 2
        for (int e = 0; e < E; ++e) {
          sum[v][e] = sum[v][e] + tap * o[kLanes - E * (a + 1) + e];
        }
      }
    }
  };
  std::ptrdiff_t t = 0;
  for (; t + kTerms <= T; t += kTerms) add_terms(t, 0);
  if (t < T) add_terms(T - kTerms, static_cast<int>(t - (T - kTerms)));
  Lanes probe = zero;
#pragma GCC unroll 4
  for (int v = 0; v < kResamplingVectors; ++v) {
#pragma GCC unroll 2
    for (int e = 0; e < E; ++e) probe = probe + sum[v][e] * zero;
    if (E == 1) {
      store(y + v * kLanes, sum[v][0]);
    } else {
      Lanes lo, hi;
      interleave_parts(sum[v][0], sum[v][E - 1], lo, hi);
      store(y + 2 * v * kLanes, lo);
      store(y + 2 * v * kLanes + kLanes, hi);
    }
  }
  return any_nan(probe);
}

// Outputs k_begin .. k_end - 1 (whole groups of them), every one with
// every tap, into y from output k_begin, for up and down as upfirdn takes
// them and U phases. Whether any is NaN.
template <int E>
bool resampling_outputs(const PositionTaps& taps, const double* x, std::ptrdiff_t up,
                        std::ptrdiff_t down, std::ptrdiff_t U, std::ptrdiff_t k_begin,
                        std::ptrdiff_t k_end, double* y) {
  // Output k's last sample i and the remainder r = k * down - i * up,
  // stepped one output at a time.
  const std::ptrdiff_t whole = down / up, rest = down % up;
  std::ptrdiff_t i = k_begin * down / up, r = k_begin * down - i * up;
  bool nan = false;
  GroupSamples g;
  for (std::ptrdiff_t k = k_begin; k + kResamplingGroup <= k_end; k += kResamplingGroup) {
    g.q0 = k % U;
    for (std::ptrdiff_t j = 0; j < kResamplingGroup; ++j) {
      g.at[j] = i;
      i += whole;
      r += rest;
      if (r >= up) {
        r -= up;
        ++i;
      }
    }
    nan |= resampling_group<E>(taps, x, g, y + (k - k_begin) * E);
  }
  return nan;
}

TOLMAVEN_VARIANT_END

#endif
