// The FFT path of conv and upfirdn on caller-owned buffers. Part of
// <tolmaven/buffers.h>, which states the contract on threads and buffers;
// include that header rather than this one.
#ifndef TOLMAVEN_BUFFERS_FFT_H
#define TOLMAVEN_BUFFERS_FFT_H

#include <cstddef>

#include "connection.h"

namespace tolmaven {
// In this file's fetch layer (connection.h).
inline namespace TOLMAVEN_FETCH_LAYER {

// The same outputs as conv() and upfirdn() (tolmaven/buffers/kernels.h),
// computed through FFTs (FFTW, overlap-save): much faster for long
// filters, but not the exact sums. Each output is within 8 machine
// epsilons times log2 of the transforms' block length times the absolute
// sum of the taps and the norm of its block's samples, plus 2^-1074 (the
// smallest double) where it underflows, for values of any size; a
// non-finite value in x or h spreads to every output of the blocks it
// meets. A count of 0 writes nothing, and `out` may then be null. Each call makes its FFTW plans and
// buffers and frees them before it returns; making and freeing plans takes
// a lock, since FFTW's planner is not safe on two threads at once, so
// threads may call these at the same time, but a call is worth its
// planning only for many outputs at once. Both return false, and write
// nothing, where conv() or upfirdn() would refuse the sizes, where memory
// for the transforms ran out, or on another thread before connect().

// Elements first .. first + count - 1 of the full convolution, as conv().
inline bool conv_fft(const double* x, std::size_t n, const double* h,
                     std::size_t m, std::size_t first, std::size_t count,
                     double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->conv_fft_buffers(x, n, h, m, first, count, out);
}

// Elements first .. first + count - 1 of upfirdn(), as upfirdn().
inline bool upfirdn_fft(const double* x, std::size_t n, const double* h,
                        std::size_t m, std::size_t up, std::size_t down,
                        std::size_t first, std::size_t count, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->upfirdn_fft_buffers(x, n, h, m, up, down, first, count, out);
}

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#endif
