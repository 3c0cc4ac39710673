// Resampling in order: upfirdn with down > 1 and many phases (147/160,
// say), whose phases each own too few outputs for the phase-by-phase paths
// to fill their vectors. The outputs that have every tap are summed kLanes
// outputs of consecutive phases to a vector, each lane its own output, and
// written once, in order.
//
// Output k sums c[r + t * up] * x[i - t] over t, from +0 in ascending t,
// where r = (k * down) mod up and i = (k * down - r) / up. The phase of
// output k = a * U + q (U = up / gcd(up, down), q < U) depends on its
// position q alone, and i = a * D + (q * down) / up (D = down / gcd(up,
// down)). So the taps are laid out once by position, row t holding
// c[r_q + t * up] for q = 0 .. U + kLanes - 1 (r_q the phase of position
// q): a vector of taps for kLanes consecutive positions is one load, and
// serves those positions in each of kResamplingPeriods periods at once, a
// vector of outputs for each. A lane's samples x[i - t] for consecutive
// terms lie side by side in x: kLanes rows of samples, one for each lane,
// transposed in registers, give the vectors of samples of kLanes / 2
// terms of a complex signal, their real and imaginary parts apart. For a
// real signal at a ratio near 1, whose lanes' samples lie at most one
// apart from a run of consecutive samples, one load a term, or two
// blended, gives a term's vector. (Real signals at other ratios, and
// complex ones decimated by more than 4, go phase by phase, faster.)
//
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

// Periods whose outputs at the same positions are summed together, each
// vector its own chain of additions (two for a complex signal).
constexpr int kResamplingPeriods = 4;

// Doubles of the stack buffer that holds the taps laid out by position,
// T rows of U + kLanes, and the most positions.
constexpr std::ptrdiff_t kResamplingTaps = 12288;
constexpr std::ptrdiff_t kResamplingPositions = 2048;

// The taps of a resampling by up / down laid out by position: row t holds,
// at column q, tap t of the phase of position q, zero past the phase's
// last tap; and the last sample of the output at each position of period
// 0, (q * down) / up.
struct PositionTaps {
  const double* rows;
  std::ptrdiff_t count;  // T, the taps of phase 0, the most of any phase
  std::ptrdiff_t width;  // U + kLanes
  const std::ptrdiff_t* last;
};

// A group: the positions q .. q + kLanes - 1 in periods a .. a +
// kResamplingPeriods - 1. Output (a + v) * U + q + j is lane j of vector v,
// its last sample, the i of its term 0, at[v] + step[j].
struct Group {
  std::ptrdiff_t q;
  std::ptrdiff_t at[kResamplingPeriods];  // (a + v) * D
  const std::ptrdiff_t* step;             // last + q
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

// A real signal's lanes, at a ratio near 1, take their samples at most one
// apart from a run of consecutive samples: lane j's sample of term t is
// x[i_j - t] = x[at[v] + offset + j - t + s_j], s_j 0 or 1 (set in
// `later`, the same in every period), so each term's vector is one load,
// blended where s_j is 1 with the load one sample later, which is the
// load of term t - 1. The lanes read at most one sample past their
// outputs' windows: the outputs taken here leave a sample of x to spare on
// either side. step[j] - j moves one way only along the lanes (by down /
// up - 1 or one more, each step), so its least value is at one end; the
// ratio (near_one(), below) keeps the greatest within one of it.
inline void shifted_lanes(const std::ptrdiff_t* step, std::ptrdiff_t& offset,
                          LaneMask& later) {
  offset = std::min(step[0], step[kLanes - 1] - (kLanes - 1));
  for (int j = 0; j < kLanes; ++j) later[j] = step[j] - j > offset ? -1 : 0;
}

// Whether the lanes of every group of a real signal are shifted loads:
// kLanes - 1 steps of down / up samples advance between kLanes - 2 and
// kLanes samples.
inline bool near_one(std::ptrdiff_t up, std::ptrdiff_t down) {
  return (kLanes - 2) * up <= (kLanes - 1) * down && (kLanes - 1) * down <= kLanes * up;
}

// The sums of a real group by shifted loads.
inline void add_shifted_terms(const PositionTaps& taps, const double* x, const Group& g,
                              std::ptrdiff_t offset, const LaneMask& later_lanes, Lanes* sum) {
  const LaneMask m = later_lanes;
  const double* column = taps.rows + g.q;
  Lanes later[kResamplingPeriods];
#pragma GCC unroll 4
  for (int v = 0; v < kResamplingPeriods; ++v) load(later[v], x + g.at[v] + offset + 1);
  for (std::ptrdiff_t t = 0; t < taps.count; ++t) {
    Lanes tap;
    load(tap, column + t * taps.width);
#pragma GCC unroll 4
    for (int v = 0; v < kResamplingPeriods; ++v) {
      Lanes now;
      load(now, x + g.at[v] + offset - t);
      const Lanes o = m ? later[v] : now;
      sum[v] = sum[v] + tap * o;
      later[v] = now;
    }
  }
}

// The sums of a group by transposed rows. A row of kLanes doubles of lane
// j's samples ends at the sample of its term t0, so that, transposed,
// o[kLanes - 1 - a] holds term t0 + a of every lane (E = 1), or o[kLanes
// - 2 - 2a] and o[kLanes - 1 - 2a] the real and imaginary parts of term
// t0 + a (E = 2). The last terms, fewer than a row's, come from the rows
// that end at the last term's sample.
template <int E>
inline void add_transposed_terms(const PositionTaps& taps, const double* x, const Group& g,
                                 Lanes (*sum)[E]) {
  constexpr int kTerms = kLanes / E;  // terms of a row of samples
  const std::ptrdiff_t T = taps.count;
  const double* column = taps.rows + g.q;
  // Terms t0 + a for a = from .. kTerms - 1.
  auto add_terms = [&](std::ptrdiff_t t0, int from) __attribute__((always_inline)) {
#pragma GCC unroll 4
    for (int v = 0; v < kResamplingPeriods; ++v) {
      Lanes r[kLanes], o[kLanes];
#pragma GCC unroll 8
      for (int j = 0; j < kLanes; ++j) {
        load(r[j], x + (g.at[v] + g.step[j] - t0 - (kTerms - 1)) * E);
      }
      transpose(o, r);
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
}

// The outputs of group g, every one with every tap: vector v into y + v *
// U * E (E doubles an output). Whether any is NaN.
template <int E>
inline bool resampling_group(const PositionTaps& taps, const double* x, const Group& g,
                             std::ptrdiff_t U, double* y) {
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes sum[kResamplingPeriods][E];
#pragma GCC unroll 4
  for (int v = 0; v < kResamplingPeriods; ++v) {
#pragma GCC unroll 2
    for (int e = 0; e < E; ++e) sum[v][e] = zero;
  }
  if constexpr (E == 1) {
    std::ptrdiff_t offset = 0;
    LaneMask later{};
    shifted_lanes(g.step, offset, later);
    Lanes real[kResamplingPeriods];
#pragma GCC unroll 4
    for (int v = 0; v < kResamplingPeriods; ++v) real[v] = zero;
    add_shifted_terms(taps, x, g, offset, later, real);
#pragma GCC unroll 4
    for (int v = 0; v < kResamplingPeriods; ++v) sum[v][0] = real[v];
  } else {
    add_transposed_terms<E>(taps, x, g, sum);
  }
  Lanes probe = zero;
#pragma GCC unroll 4
  for (int v = 0; v < kResamplingPeriods; ++v) {
    double* to = y + v * U * E;
#pragma GCC unroll 2
    for (int e = 0; e < E; ++e) probe = probe + sum[v][e] * zero;
    if constexpr (E == 1) {
      store(to, sum[v][0]);
    } else {
      Lanes lo, hi;
      interleave_parts(sum[v][0], sum[v][E - 1], lo, hi);
      store(to, lo);
      store(to + kLanes, hi);
    }
  }
  return any_nan(probe);
}

// Outputs k_begin .. k_stop - 1, kResamplingPeriods * U of them, every one
// with every tap, as are the kLanes - 1 after them, into y from output
// k_begin; a group of the last positions writes some of the next
// period's outputs, and the last period's some after k_stop, each with
// the bits it has there. For up and down as upfirdn takes them, U phases
// and D = down / gcd(up, down). Whether any is NaN.
template <int E>
bool resampling_periods(const PositionTaps& taps, const double* x, std::ptrdiff_t U,
                        std::ptrdiff_t D, std::ptrdiff_t k_begin, double* y) {
  bool nan = false;
  Group g;
  const std::ptrdiff_t a0 = k_begin / U, q0 = k_begin % U;
  for (std::ptrdiff_t p = 0; p < U; p += kLanes) {
    // Positions q0 + p on, from period a0, or the next where they pass U.
    const bool next = q0 + p >= U;
    g.q = next ? q0 + p - U : q0 + p;
    const std::ptrdiff_t a = next ? a0 + 1 : a0;
    g.step = taps.last + g.q;
    for (int v = 0; v < kResamplingPeriods; ++v) g.at[v] = (a + v) * D;
    nan |= resampling_group<E>(taps, x, g, U, y + p * E);
  }
  return nan;
}

TOLMAVEN_VARIANT_END

#endif
