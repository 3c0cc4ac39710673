// Sums of complex sinusoids at every sample, and their products with a
// signal: the gains of fading paths (sums of sinusoids whose Doppler
// frequencies follow Jakes' spectrum) and the rotation of a carrier
// offset. Standard C++ only: pointers and sizes, no R. Nothing here
// allocates, throws or keeps state, so any thread may call it on buffers
// of its own.
//
// The value at sample n is a function of n alone, however a signal is
// cut into ranges: each sinusoid is evaluated with cos and sin at the last
// multiple of kAnchorSpacing at or below n, from the exact product of its
// frequency and that sample's number, and carried from there to n by
// multiplying with its step exp(2 pi i f) once per sample. Within 1024
// steps each value stays within 1e-12 of the sinusoid's exact value (a few
// roundings per step), at any n below 2^53.
#ifndef TOLMAVEN_SINUSOID_SUMS_H
#define TOLMAVEN_SINUSOID_SUMS_H

#include <cstddef>
#include <cstdint>

namespace tolmaven {
namespace channel {

constexpr std::int64_t kAnchorSpacing = 1024;

// The sinusoids a exp(i (2 pi f n + phase)): amplitudes, frequencies in
// cycles per sample and phases in radians at sample 0.
struct Sinusoids {
  const double* amplitude;
  const double* frequency;
  const double* phase;
  std::size_t count;
};

// The sum of the sinusoids at samples first, ..., first + count - 1
// (first >= 0), into `sums` as interleaved (re, im) pairs; the sum runs
// over the sinusoids in order. `scratch` holds 4 * s.count doubles.
void sinusoid_sum(const Sinusoids& s, std::int64_t first, std::size_t count,
                  double* scratch, double* sums);

// out[k] += gains[k] * z[k] for k < count: complex gains and out
// (interleaved), z real, or complex (interleaved) when z_complex.
void add_products(const double* gains, const double* z, bool z_complex,
                  std::size_t count, double* out);

}  // namespace channel
}  // namespace tolmaven

#endif
