// The search for the length of a Kaiser-window design (R/lowpass.R): the
// shortest odd length, from Kaiser's estimate up, whose taps meet every
// band on the response's check grid. Standard C++ only, no R.
//
// Whether a length meets its bands is not monotone in the length (the
// window's ripple, fixed by beta, moves across the band edges as the
// filter grows), so every length from the estimate up must be judged in
// turn. The R code judges a length by the DTFT of its taps on the whole
// grid; this screen rules out, at a cost of a few multiply-adds per tap,
// the lengths that fail on a grid point next to a band edge (where the
// window's largest ripple lies), so that the full check runs on few
// lengths: those the screen cannot rule out.
#ifndef TOLMAVEN_CORE_KAISER_SCREEN_H
#define TOLMAVEN_CORE_KAISER_SCREEN_H

#include <cstddef>

namespace tolmaven {
namespace kaiser {

// The size n of the grid on which the taps of an m-tap design are checked
// (the DTFT at f = k / (2n), k = 0 .. n - 1, cycles per sample): the
// least number at or above max(4096, 16 m) whose prime factors are 2, 3
// and 5 (a length base R's fft() transforms fast). 0 where that is beyond
// 2^52.
std::size_t check_grid_size(std::size_t m) noexcept;

// The ideal response, windowed into the taps: at sample t from the
// middle, impulse * [t == 0] + sum_i sign_i * 2 c_i sin(2 pi c_i t) /
// (2 pi c_i t), the sinc term 2 c_i at t = 0.
struct Ideal {
  const double* cutoffs;  // cycles per sample
  const double* signs;
  std::size_t count;
  double impulse;
};

// A band of the check: the grid frequencies f with lower <= f <= upper
// must have | |H(f)| - gain | <= delta.
struct CheckedBand {
  double lower;
  double upper;
  double gain;
};

// Called every millisecond or so of screening; it may throw to stop.
using Poll = void (*)(void* context);

// The first odd length from m (odd) up to last whose taps, the ideal
// times the Kaiser window of `beta`, the screen cannot show to fail a
// band by more than its own rounding could account for; last + 2 where
// every length to last fails. May throw std::bad_alloc, and what poll
// throws.
std::size_t first_candidate(std::size_t m, std::size_t last, const Ideal& ideal,
                            double beta, const CheckedBand* bands,
                            std::size_t band_count, double delta, Poll poll,
                            void* context);

}  // namespace kaiser
}  // namespace tolmaven

#endif
