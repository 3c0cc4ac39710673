// The kernels on caller-owned buffers: the reference pulses, sinc, conv
// and upfirdn. Part of <tolmaven/buffers.h>, which states the contract on
// threads and buffers; include that header rather than this one.
#ifndef TOLMAVEN_BUFFERS_KERNELS_H
#define TOLMAVEN_BUFFERS_KERNELS_H

#include <cstddef>

#include "connection.h"

namespace tolmaven {
// In this file's fetch layer (connection.h).
inline namespace TOLMAVEN_FETCH_LAYER {

// The raised-cosine pulse at the n times t[0 .. n - 1], into out[0 .. n - 1]:
// sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2) with u = t / trunc(T),
// exactly 1 at t = 0 and exactly 0 at the nonzero whole multiples of the
// period; at the singular times +-trunc(T) / (2 alpha) the mean of the
// formula 1e-10 samples to either side. Returns false, and writes nothing,
// when alpha is below 0 or above 1 or T is at most 0 (NaN passes).
inline bool rcosine(const double* t, std::size_t n, double alpha, double T,
                    double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->rcosine_buffers(t, n, alpha, T, out);
}

// The square-root raised-cosine pulse without its factor 1/T, peak
// 1 - alpha + 4 alpha / pi, with its closed-form limits at the singular
// times +-trunc(T) / (4 alpha); parameters and result as rcosine().
inline bool sqrtrcosine(const double* t, std::size_t n, double alpha,
                        double T, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->sqrtrcosine_buffers(t, n, alpha, T, out);
}

// sin(x) / x element by element, exactly 1 where x is zero.
inline void sinc(const double* x, std::size_t n, double* out) {
  const detail::Routines* r = detail::buffer_routines_or_nan(out, n);
  if (r != nullptr) r->sinc_buffers(x, n, out);
}

// The number of elements of the full convolution of n and m elements:
// n + m - 1, or 0 when both are empty.
inline std::size_t conv_length(std::size_t n, std::size_t m) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->conv_length_buffers(n, m) : std::size_t(-1);
}

// Elements first .. first + count - 1 of the full convolution of x (n
// elements) and h (m elements), into out[0 .. count - 1]. Element i is the
// sum, from +0 and in ascending j, of h[j] * x[i - j] over the j where both
// exist, each product rounded before it is added. Threads may share the
// work by taking ranges of their own.
inline void conv(const double* x, std::size_t n, const double* h,
                 std::size_t m, std::size_t first, std::size_t count,
                 double* out) {
  const detail::Routines* r = detail::buffer_routines_or_nan(out, count);
  if (r != nullptr) r->conv_buffers(x, n, h, m, first, count, out);
}

// The number of elements of upfirdn() of n samples with m taps:
// ceil(((n - 1) * up + m) / down), or 0 when n is 0; std::size_t(-1) when
// up or down is 0, (n - 1) * up + m exceeds 2^62 or the length exceeds R's
// longest vector: upfirdn() refuses those. The kernel uses this rule.
inline std::size_t upfirdn_length(std::size_t n, std::size_t m,
                                  std::size_t up, std::size_t down) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->upfirdn_length_buffers(n, m, up, down)
                      : std::size_t(-1);
}

// Elements first .. first + count - 1 of x (n elements) upsampled by up
// (up - 1 zeros after each sample), filtered with h (m taps) and
// decimated by down (every down-th output from the first), into
// out[0 .. count - 1], computed polyphase: only the outputs kept, only
// products with samples of x. Element k is the sum, from +0 and in
// ascending j, of h[j] * x[(k * down - j) / up] over the j for which that
// index is whole and inside x, each product rounded before it is added;
// with up = down = 1 it is conv(). Returns false, and writes nothing, when
// up or down is 0 or upfirdn_length() refuses the sizes. Threads may share
// the work by taking ranges of their own.
inline bool upfirdn(const double* x, std::size_t n, const double* h,
                    std::size_t m, std::size_t up, std::size_t down,
                    std::size_t first, std::size_t count, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->upfirdn_buffers(x, n, h, m, up, down, first, count, out);
}

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#endif
