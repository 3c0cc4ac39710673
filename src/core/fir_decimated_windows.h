// Decimated windows: the outputs with every tap of a real phase decimated
// by D, kLanes consecutive outputs to a vector, their windows read
// straight from x and transposed in registers. No sample between the
// windows is read, so the work follows the outputs kept, not the input.
#ifndef TOLMAVEN_CORE_FIR_DECIMATED_WINDOWS_H
#define TOLMAVEN_CORE_FIR_DECIMATED_WINDOWS_H

#include <algorithm>

#include "core/fir_panels.h"
#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Vectors of outputs summed together, each its own chain of additions.
constexpr int kWindowVectors = 4;

// sum = sum + c[term] * (the vector of term's samples) for term = t ..
// taps - 1, t > taps - kLanes, from the rows of kLanes samples at row,
// row + stride, ...: the samples of terms taps - 1 .. taps - kLanes of
// each lane, which transposed hold term taps - 1 - k in o[k].
inline void add_last_taps(Lanes& sum, const double* row, std::ptrdiff_t stride,
                          const double* c, std::ptrdiff_t c_step, std::ptrdiff_t t,
                          std::ptrdiff_t taps) {
  Lanes o[kLanes];
  load_transposed(o, row, stride);
#pragma GCC unroll 8
  for (int k = kLanes - 1; k >= 0; --k) {
    const std::ptrdiff_t term = taps - 1 - k;
    if (term < t) continue;
    Lanes tap;
    broadcast(tap, c[term * c_step]);
    sum = sum + tap * o[k];
  }
}

// Lane i of vector v is output s + v * kLanes + i, whose term t multiplies
// x[at - t]. The rows of kLanes samples from at - t - (kLanes - 1) of each
// lane, transposed, hold terms t + kLanes - 1 .. t of the vector, one a
// vector; each lane adds them from +0 in ascending t. The last taps,
// fewer than kLanes, come from the rows that end at the last tap's
// sample. Needs taps >= kLanes and every tap for each output. The next
// group's windows are fetched meanwhile, spread over the steps of kLanes
// taps.
void Phase::window_block(std::ptrdiff_t s, std::ptrdiff_t s_first, const Destination& to,
                         bool& nan) const {
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes sum[kWindowVectors];
  const double* w[kWindowVectors];  // lane 0's sample of term 0
  for (int v = 0; v < kWindowVectors; ++v) {
    sum[v] = zero;
    w[v] = x + at(s + v * kLanes);
  }
  // Hints that fetch the next group's windows into the cache, each line
  // once, as far as x goes: they lie D samples apart, too far for the
  // processor to foresee. Given a few lines at a time through the loop
  // over taps, they overlap its arithmetic; all at once they would stall
  // it until the lines arrived.
  constexpr std::ptrdiff_t kOutputs = kLanes * kWindowVectors;
  const std::ptrdiff_t next = s + kOutputs;
  std::ptrdiff_t window = next;  // the next output whose window to fetch
  std::ptrdiff_t u = 0;      // the next sample to fetch, a line at a time,
  std::ptrdiff_t last = -1;  // up to the last of its window
  auto fetch = [&](std::ptrdiff_t lines) __attribute__((always_inline)) {
    for (; lines > 0; --lines) {
      while (u > last) {
        if (window == next + kOutputs) return;
        last = std::min(n - 1, at(window++));
        u = std::max(u, last - (taps - 1));
      }
#if defined(__GNUC__)
      __builtin_prefetch(x + std::min(u, last));
#endif
      u += kLineDoubles;
    }
  };
  const std::ptrdiff_t lines = (std::min(D, taps) * kOutputs + taps) / kLineDoubles + 1;
  const std::ptrdiff_t lines_per_step = (lines + taps / kLanes - 1) / (taps / kLanes);
  std::ptrdiff_t t = 0;
  for (; t + kLanes <= taps; t += kLanes) {
    fetch(lines_per_step);
    Lanes tap[kLanes];
#pragma GCC unroll 8
    for (int k = 0; k < kLanes; ++k) broadcast(tap[k], c[(t + k) * c_step]);
#pragma GCC unroll 4
    for (int v = 0; v < kWindowVectors; ++v) {
      Lanes o[kLanes];
      load_transposed(o, w[v] - t - (kLanes - 1), D);
#pragma GCC unroll 8
      for (int k = 0; k < kLanes; ++k) sum[v] = sum[v] + tap[k] * o[kLanes - 1 - k];
    }
  }
  fetch(lines);
  if (t < taps) {
#pragma GCC unroll 4
    for (int v = 0; v < kWindowVectors; ++v) {
      add_last_taps(sum[v], w[v] - (taps - 1), D, c, c_step, t, taps);
    }
  }
  Lanes probe = zero;
  for (int v = 0; v < kWindowVectors; ++v) {
    probe = probe + sum[v] * zero;
    to.put(s - s_first + v * kLanes, sum[v]);
  }
  nan |= any_nan(probe);
}

TOLMAVEN_VARIANT_END

#endif
