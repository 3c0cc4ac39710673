// Decimated streams: the outputs of a phase decimated by D > 1 go by block
// sums over its input deinterleaved into D streams on the stack, a chunk of
// outputs at a time, so that a block's lanes, D samples apart in x, lie
// side by side.
#ifndef TOLMAVEN_CORE_FIR_DECIMATED_STREAMS_H
#define TOLMAVEN_CORE_FIR_DECIMATED_STREAMS_H

#include "core/fir_block_sums.h"
#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Outputs per chunk when D > 1: whole blocks whose samples, deinterleaved
// into D streams, fit the stack buffer; 0 when not one block does.
std::ptrdiff_t Phase::chunk_outputs() const {
  const std::ptrdiff_t per_block = kBlock / E;
  const std::ptrdiff_t samples = kStreams / E - taps - 2 * D;
  return samples < per_block * D ? 0 : samples / D / per_block * per_block;
}

// The samples that the shared terms of outputs s_first .. s_first + count
// - 1 read, from x into D streams in buffer: sample u * D + b of x at
// stream b, position u - u0, so that a block's lanes, D samples apart in
// x, lie side by side.
Phase::Streams Phase::deinterleave(std::ptrdiff_t s_first, std::ptrdiff_t count,
                                   double* buffer) const {
  const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, at(s_first) - (taps - 1));
  const std::ptrdiff_t last = std::min(n - 1, at(s_first + count - 1));
  const std::ptrdiff_t u0 = first / D;
  const std::ptrdiff_t stride = (last / D - u0 + 1) * E;
  for (std::ptrdiff_t b = 0; b < D; ++b) {
    // Stream b's samples u * D + b from first to last.
    const std::ptrdiff_t u_from = first / D + (first % D > b);
    const std::ptrdiff_t u_to = last / D - (last % D < b);
    double* to = buffer + b * stride - u0 * E;
    const double* from = x + b * E;
    if (E == 1) {
      for (std::ptrdiff_t u = u_from; u <= u_to; ++u) to[u] = from[u * D];
    } else {
      for (std::ptrdiff_t u = u_from; u <= u_to; ++u) {
        to[2 * u] = from[2 * u * D];
        to[2 * u + 1] = from[2 * u * D + 1];
      }
    }
  }
  return Streams{buffer - u0 * E, stride};
}

// Outputs s_begin .. s_end - 1 of a decimated phase, into `to` from output
// s_first: blocks over the input deinterleaved a chunk at a time, then
// one by one.
bool Phase::decimated(std::ptrdiff_t s_begin, std::ptrdiff_t s_end, std::ptrdiff_t s_first,
                      const Destination& to) const {
  const std::ptrdiff_t per_block = kBlock / E;
  bool nan = false;
  std::ptrdiff_t s = s_begin;
  if (const std::ptrdiff_t chunk = chunk_outputs()) {
    double buffer[kStreams];
    for (; s + per_block <= s_end; s += chunk) {
      const std::ptrdiff_t size = std::min(chunk, (s_end - s) / per_block * per_block);
      const Streams streams = deinterleave(s, size, buffer);
      for (std::ptrdiff_t k = 0; k < size; k += per_block) {
        nan |= block_to(s + k, s + k - s_first, to, streams);
      }
      if (size < chunk) {
        s += size;
        break;
      }
    }
  }
  return one_by_one(s, s_end, s_first, to) || nan;
}

TOLMAVEN_VARIANT_END

#endif
