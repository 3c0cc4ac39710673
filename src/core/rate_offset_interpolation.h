// A signal read at drifting times: the receiver of a sample-rate offset
// takes its sample n at the time n / (1 + ppm * 1e-6) of the signal, less
// a fixed delay, and gets the value there by interpolation. Standard C++
// only: pointers and sizes, no R. Nothing here allocates, throws or keeps
// state, so any thread may call it on buffers of its own.
//
// The time of output n (from 0) is t = n + n * drift - delay input
// samples (drift = 1 / (1 + ppm * 1e-6) - 1): its value is interpolated
// from the 2K samples k - K + 1, ..., k + K around k = floor(t), with
// mu = t - k, by a bank of interpolators c(p / L) for p = 0, ..., L: the
// outputs of rows p and p + 1, p = floor(mu L), weighted linearly. Samples
// outside the signal are zero. Every output is a function of n and of the
// samples alone, so a signal cut into blocks gives the same bits.
#ifndef TOLMAVEN_RATE_OFFSET_INTERPOLATION_H
#define TOLMAVEN_RATE_OFFSET_INTERPOLATION_H

#include <cstddef>
#include <cstdint>

namespace tolmaven {
namespace channel {

struct DriftingTimes {
  double drift;  // 1 / (1 + ppm * 1e-6) - 1: samples of drift per output
  double delay;  // samples, 0 or more
  std::size_t half;  // K: the interpolators take 2K samples
};

// The bank: L + 1 rows of 2K taps, row p the taps c[i], i = -K + 1, ...,
// K, of the interpolator at the fraction p / L.
struct InterpolatorBank {
  const double* taps;
  std::size_t phases;  // L
};

// The sample k at or below output n's time.
std::int64_t base_sample(const DriftingTimes& times, std::int64_t n);

// The number of outputs of a signal of `inputs` samples: those whose time
// without the delay, n / (1 + ppm * 1e-6), falls before its end.
std::int64_t outputs_of(const DriftingTimes& times, std::int64_t inputs);

// The outputs, from the first, that samples 0, ..., inputs - 1 complete
// while more may follow: those of outputs_of(inputs) whose samples k + K
// all have arrived.
std::int64_t outputs_ready(const DriftingTimes& times, std::int64_t inputs);

// Outputs first, ..., first + count - 1 into out, from the samples
// origin, ..., origin + length - 1 of the signal held in x (real, or
// interleaved complex); the samples outside them are taken as zero, so x
// must hold every sample of the signal those outputs meet.
void interpolate(const DriftingTimes& times, const InterpolatorBank& bank,
                 const double* x, std::int64_t origin, std::size_t length,
                 bool is_complex, std::int64_t first, std::size_t count,
                 double* out);

}  // namespace channel
}  // namespace tolmaven

#endif
