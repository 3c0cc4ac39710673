// The passes around the FFTs of welch() and freq_response(): windowed
// segments gathered into the columns of a transform, squared magnitudes
// summed over them, and the taps folded for, and the spectrum unpacked
// from, the half-length transform of a real sequence. The FFTs themselves
// are base R's. Standard C++ only: pointers and sizes, no R. Nothing here
// allocates, throws or keeps state, so any thread may call it on buffers
// of its own. Complex values are interleaved (re, im) pairs.
#ifndef TOLMAVEN_SPECTRAL_PASSES_H
#define TOLMAVEN_SPECTRAL_PASSES_H

#include <cstddef>

namespace tolmaven {
namespace spectral {

// Column j (from 0) of `columns` complex values of `length` each, into
// out: w[i] * x[first + j * step + i], i = 0 ... length - 1, for complex x.
// For real x (`pairs`), the segments go two to a column, segment 2j as the
// real part and 2j + 1 as the imaginary part; an odd last segment has
// imaginary part 0. `segments` counts the segments (the columns for
// complex x, twice them, or one less, for real x).
void gather_windowed(const double* x, bool pairs, std::size_t first,
                     std::size_t step, std::size_t segments, const double* w,
                     std::size_t length, double* out);

// out[r] = power[r] + sum over the columns c, in order, of
// re(z[r, c])^2 + im(z[r, c])^2: the running sum over a signal's segments,
// the same bits whatever blocks they come in. out may be power.
void add_squared_magnitudes(const double* power, const double* z,
                            std::size_t rows, std::size_t cols, double* out);

// The m taps h folded onto `size` points (tap i adds to point i mod size,
// in ascending i), written as the size / 2 complex values whose real parts
// are the even points and imaginary parts the odd ones. size is even.
void fold_in_pairs(const double* h, std::size_t m, std::size_t size,
                   double* z);

// From Z, the DFT of the size / 2 complex values that fold_in_pairs()
// made, the DFT X[k] of the size real points at k = 0 ... size / 2 - 1:
// with A = Z[k] and B = conj(Z[(size / 2 - k) mod size / 2]),
// X[k] = (A + B) / 2 + exp(-2 pi i k / size) * (A - B) / 2i.
void unpack_real_dft(const double* Z, std::size_t size, double* X);

}  // namespace spectral
}  // namespace tolmaven

#endif
