// Interpolation in order: upfirdn of a real signal with down = 1 and up a
// multiple of kLanes, the outputs of each input sample that has every tap
// summed together and written once, in order, as whole vectors.
//
// Output k = s * up + i sums c[i + t * up] * x[s - t] over t. For one s,
// lanes of consecutive i share x[s - t]: a vector of outputs is the sum
// over t of the vector of taps c[i + t * up], i = i0 .. i0 + kLanes - 1,
// times x[s - t] in every lane, each lane from +0 in ascending t as its
// phase sums it. Phases with one tap fewer than the first take a zero tap
// for their last term, which with a finite sample adds a zero and leaves
// the sum as it was (from +0 a sum is never -0); an output that comes out
// NaN is summed again by its phase's exact_output.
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

// Outputs s * up + i0 .. s * up + i0 + kLanes * V - 1 of the samples s =
// s0 .. s0 + S - 1 (every one with every tap) into y[(s - s0) * up + i -
// i0]. Whether any is NaN.
template <int S, int V>
inline __attribute__((always_inline)) bool in_order_block(const TapRows& taps,
                                                          const double* x, std::ptrdiff_t s0,
                                                          std::ptrdiff_t i0, double* y) {
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes sum[S][V];
#pragma GCC unroll 8
  for (int a = 0; a < S; ++a) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) sum[a][v] = zero;
  }
  for (std::ptrdiff_t t = 0; t < taps.count; ++t) {
    Lanes tap[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) load(tap[v], taps.rows + t * taps.up + i0 + v * kLanes);
#pragma GCC unroll 8
    for (int a = 0; a < S; ++a) {
      Lanes xs;
      broadcast(xs, x[s0 + a - t]);
#pragma GCC unroll 8
      for (int v = 0; v < V; ++v) sum[a][v] = sum[a][v] + tap[v] * xs;
    }
  }
  Lanes probe = zero;
#pragma GCC unroll 8
  for (int a = 0; a < S; ++a) {
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
      probe = probe + sum[a][v] * zero;
      store(y + a * taps.up + v * kLanes, sum[a][v]);
    }
  }
  return any_nan(probe);
}

// Outputs s * up .. s * up + up - 1 for s = s_begin .. s_end - 1, every
// one with every tap, into y from output s_begin * up on. Whether any is
// NaN.
bool in_order_outputs(const TapRows& taps, const double* x, std::ptrdiff_t s_begin,
                      std::ptrdiff_t s_end, double* y) {
  constexpr std::ptrdiff_t kWide = kLanes * kInOrderVectors;
  bool nan = false;
  std::ptrdiff_t s = s_begin;
  for (; s + kInOrderSamples <= s_end; s += kInOrderSamples) {
    double* ys = y + (s - s_begin) * taps.up;
    std::ptrdiff_t i = 0;
    for (; i + kWide <= taps.up; i += kWide) {
      nan |= in_order_block<kInOrderSamples, kInOrderVectors>(taps, x, s, i, ys + i);
    }
    for (; i < taps.up; i += kLanes) {
      nan |= in_order_block<kInOrderSamples, 1>(taps, x, s, i, ys + i);
    }
  }
  for (; s < s_end; ++s) {
    double* ys = y + (s - s_begin) * taps.up;
    for (std::ptrdiff_t i = 0; i < taps.up; i += kLanes) {
      nan |= in_order_block<1, 1>(taps, x, s, i, ys + i);
    }
  }
  return nan;
}

TOLMAVEN_VARIANT_END

#endif
