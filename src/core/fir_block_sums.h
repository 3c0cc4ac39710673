// Block sums: kBlock consecutive doubles of output at once, one SIMD lane
// each, over the terms the whole block shares; each output's own terms at
// the ragged ends one at a time.
#ifndef TOLMAVEN_CORE_FIR_BLOCK_SUMS_H
#define TOLMAVEN_CORE_FIR_BLOCK_SUMS_H

#include <cstring>

#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// acc[k] = acc[k] + c * w[k] for k = 0 .. kBlock - 1, term after term.
void add_block_terms(double* acc, const Terms& terms) {
  Lanes sum[kVectors];
  std::memcpy(sum, acc, sizeof sum);
  const double* c = terms.c;
  const double* w = terms.w;
  std::ptrdiff_t b = terms.stream;
  const std::ptrdiff_t wrap = (terms.D - 1) * terms.stride - terms.E;
  for (std::ptrdiff_t k = 0; k < terms.count; ++k) {
    Lanes ck;
    broadcast(ck, *c);
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) {
      Lanes xv;
      load(xv, w + v * kLanes);
      sum[v] = sum[v] + ck * xv;
    }
    c += terms.c_step;
    if (b == 0) {
      b = terms.D - 1;
      w += wrap;
    } else {
      --b;
      w -= terms.stride;
    }
  }
  std::memcpy(acc, sum, sizeof sum);
}

// Every output of the block has the terms t_from .. t_to; each adds its
// own terms below that range one at a time, then all add the shared range
// together, then each its terms above it. Outputs that share no term are
// summed one by one.
void Phase::block(double* y, std::ptrdiff_t s0, const Streams& streams) const {
  const std::ptrdiff_t per_block = kBlock / E;
  const std::ptrdiff_t last = s0 + per_block - 1;
  const std::ptrdiff_t t_from = lo(last);
  const std::ptrdiff_t t_to = hi(s0);
  if (t_from > t_to) {
    for (std::ptrdiff_t k = 0; k < per_block; ++k) output(y + k * E, s0 + k);
    return;
  }
  for (std::ptrdiff_t k = 0; k < kBlock; ++k) {
    y[k] = add_terms(0.0, s0 + k / E, k % E, lo(s0 + k / E), t_from - 1);
  }
  const std::ptrdiff_t e = at(s0) - t_from;  // the first window's sample
  const std::ptrdiff_t b = e % D;
  add_block_terms(y, Terms{c + t_from * c_step, c_step,
                           streams.base + b * streams.stride + (e / D) * E,
                           t_to - t_from + 1, D, b, streams.stride, E});
  if (hi(last) == t_to) return;  // away from the start no term is left
  for (std::ptrdiff_t k = 0; k < kBlock; ++k) {
    y[k] = add_terms(y[k], s0 + k / E, k % E, t_to + 1, hi(s0 + k / E));
  }
}

bool Phase::block_to(std::ptrdiff_t s0, std::ptrdiff_t j, const Destination& to,
                     const Streams& streams) const {
  if (to.contiguous()) {
    double* y = to.out + j * E;
    block(y, s0, streams);
    return any_nan(y, kBlock);
  }
  double y[kBlock];
  block(y, s0, streams);
  for (std::ptrdiff_t v = 0; v < kBlock; v += kLanes) {
    Lanes lanes;
    load(lanes, y + v);
    to.put(j + v / E, lanes);
  }
  return any_nan(y, kBlock);
}

TOLMAVEN_VARIANT_END

#endif
