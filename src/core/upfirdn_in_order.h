// Interpolation in order: upfirdn with real taps, down = 1 and up a
// multiple of kLanes, the outputs of each input sample that has every tap
// summed together and written once, in order, as whole vectors.
//
// Output k = s * up + i sums c[i + t * up] * x[s - t] over t (each part
// of a complex sample apart). For one s, lanes of consecutive i share x[s
// - t]: a vector of outputs is the sum over t of the vector of taps c[i +
// t * up], i = i0 .. i0 + kLanes - 1, times x[s - t] (or one of its parts)
// in every lane, each lane from +0 in ascending t as its phase sums it. A
// complex signal's real and imaginary parts go into vectors of their own,
// interleaved into (re, im) pairs when they are stored. Phases with one
// tap fewer than the first take a zero tap for their last term, which
// with a finite sample adds a zero and leaves the sum as it was (from +0 a
// sum is never -0); an output that comes out NaN is summed again by its
// phase's exact_output.
#ifndef TOLMAVEN_CORE_UPFIRDN_IN_ORDER_H
#define TOLMAVEN_CORE_UPFIRDN_IN_ORDER_H

#include <algorithm>
#include <cstddef>

#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Samples, and vectors of outputs of each, summed together: kInOrderSamples
// * kInOrderVectors chains of additions in registers.
constexpr int kInOrderSamples = 4;
constexpr int kInOrderVectors = 2;

// The taps of an interpolation by up, arranged for the outputs in order:
// row t holds c[i + t * up] for i = 0 .. up - 1, zero past the last tap.
struct TapRows {
  const double* rows;  // rows * up doubles
  std::ptrdiff_t count;
  std::ptrdiff_t up;
};

// The sums of one part, a vector of kLanes phases' outputs, stored as
// they are (E = 1) or, for a complex signal, with the other part's
// interleaved into (re, im) pairs: two vectors.
template <int E>
inline __attribute__((always_inline)) void store_outputs(double* y, const Lanes (&sum)[E]) {
  if (E == 1) {
    store(y, sum[0]);
  } else {
#if TOLMAVEN_LANES == 4
    store(y, TOLMAVEN_SHUFFLE(sum[0], sum[E - 1], 0, 4, 1, 5));
    store(y + kLanes, TOLMAVEN_SHUFFLE(sum[0], sum[E - 1], 2, 6, 3, 7));
#else
    store(y, TOLMAVEN_SHUFFLE(sum[0], sum[E - 1], 0, 8, 1, 9, 2, 10, 3, 11));
    store(y + kLanes, TOLMAVEN_SHUFFLE(sum[0], sum[E - 1], 4, 12, 5, 13, 6, 14, 7, 15));
#endif
  }
}

// Outputs s * up + i0 .. s * up + i0 + kLanes * V - 1 of the samples s =
// s0 .. s0 + S - 1 (every one with every tap), of E doubles each, into
// y[((s - s0) * up + i - i0) * E]. Whether any is NaN.
template <int S, int V, int E>
inline __attribute__((always_inline)) bool in_order_block(const TapRows& taps,
                                                          const double* x, std::ptrdiff_t s0,
                                                          std::ptrdiff_t i0, double* y) {
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes sum[S][V][E];
#pragma GCC unroll 8
  for (int a = 0; a < S; ++a) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
#pragma GCC unroll 2
      for (int p = 0; p < E; ++p) sum[a][v][p] = zero;
    }
  }
  for (std::ptrdiff_t t = 0; t < taps.count; ++t) {
    Lanes tap[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) load(tap[v], taps.rows + t * taps.up + i0 + v * kLanes);
#pragma GCC unroll 8
    for (int a = 0; a < S; ++a) {
#pragma GCC unroll 2
      for (int p = 0; p < E; ++p) {
        Lanes xs;
        broadcast(xs, x[(s0 + a - t) * E + p]);
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) sum[a][v][p] = sum[a][v][p] + tap[v] * xs;
      }
    }
  }
  Lanes probe = zero;
#pragma GCC unroll 8
  for (int a = 0; a < S; ++a) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
#pragma GCC unroll 2
      for (int p = 0; p < E; ++p) probe = probe + sum[a][v][p] * zero;
      store_outputs<E>(y + (a * taps.up + v * kLanes) * E, sum[a][v]);
    }
  }
  return any_nan(probe);
}

// Outputs s * up .. s * up + up - 1 for s = s_begin .. s_end - 1, every
// one with every tap, of E doubles each, into y from output s_begin * up
// on. Whether any is NaN.
template <int E>
bool in_order_outputs_of(const TapRows& taps, const double* x, std::ptrdiff_t s_begin,
                         std::ptrdiff_t s_end, double* y) {
  // As many accumulators whatever E is.
  constexpr int kVectors = kInOrderVectors / E;
  constexpr std::ptrdiff_t kWide = kLanes * kVectors;
  bool nan = false;
  std::ptrdiff_t s = s_begin;
  for (; s + kInOrderSamples <= s_end; s += kInOrderSamples) {
    double* ys = y + (s - s_begin) * taps.up * E;
    std::ptrdiff_t i = 0;
    for (; i + kWide <= taps.up; i += kWide) {
      nan |= in_order_block<kInOrderSamples, kVectors, E>(taps, x, s, i, ys + i * E);
    }
    for (; i < taps.up; i += kLanes) {
      nan |= in_order_block<kInOrderSamples, 1, E>(taps, x, s, i, ys + i * E);
    }
  }
  for (; s < s_end; ++s) {
    double* ys = y + (s - s_begin) * taps.up * E;
    for (std::ptrdiff_t i = 0; i < taps.up; i += kLanes) {
      nan |= in_order_block<1, 1, E>(taps, x, s, i, ys + i * E);
    }
  }
  return nan;
}

// The same for samples of E doubles, 1 or 2.
bool in_order_outputs(const TapRows& taps, std::ptrdiff_t E, const double* x,
                      std::ptrdiff_t s_begin, std::ptrdiff_t s_end, double* y) {
  return E == 1 ? in_order_outputs_of<1>(taps, x, s_begin, s_end, y)
                : in_order_outputs_of<2>(taps, x, s_begin, s_end, y);
}

TOLMAVEN_VARIANT_END

#endif
