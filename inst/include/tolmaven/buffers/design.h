// Filter design on caller-owned buffers, the functions of R's pulse() and
// pulse_taps(), and complex upfirdn() (overloads on std::complex<double>).
// Part of <tolmaven/buffers.h>, which states the contract on threads and
// buffers; include that header rather than this one.
#ifndef TOLMAVEN_BUFFERS_DESIGN_H
#define TOLMAVEN_BUFFERS_DESIGN_H

#include <complex>
#include <cstddef>

#include "connection.h"

namespace tolmaven {

// Which pulse: the square-root raised cosine or the raised cosine.
enum class PulseShape : int { sqrt = 0, normal = 1 };

// How pulse_taps() scales the taps: unit energy (sum of squares 1), unit
// gain at DC (sum 1), a largest magnitude of 1, or not at all.
enum class TapScale : int { energy = 0, passband = 1, peak = 2, none = 3 };

// What pulse_taps() gave: the taps; parameters refused; taps all 0 before
// scaling, which only TapScale::none serves; taps that sum to 0, for
// TapScale::passband; or, on another thread before connect(), nothing.
enum class TapsOutcome : int {
  taps = 0,
  refused = 1,
  all_zero = 2,
  zero_sum = 3,
  not_connected = 4
};

// In this file's fetch layer (connection.h).
inline namespace TOLMAVEN_FETCH_LAYER {

// The pulse right at every time, R's pulse(): the formulas of rcosine()
// and sqrtrcosine() with sps as T, bit for bit, except within 1/32 of a
// period of the singular times, where an exact rearrangement of the
// formula without its cancellation gives a value within 1e-12 of the true
// pulse (in practice a few units of 1e-16). Returns false, and writes
// nothing, unless alpha is in [0, 1] and sps is a finite whole number of
// at least 1 (NaN is refused); out may be t itself.
inline bool pulse(const double* t, std::size_t n, double alpha, double sps,
                  PulseShape shape, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->pulse_buffers(t, n, alpha, sps, static_cast<int>(shape), out);
}

// The number of taps of pulse_taps(): span * sps + 1, or 0 where span or
// sps is 0 or span * sps is odd or at least 2^31 - 1; std::size_t(-1) on
// another thread before connect().
inline std::size_t pulse_taps_length(std::size_t span, std::size_t sps) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->pulse_taps_length_buffers(span, sps) : std::size_t(-1);
}

// R's pulse_taps(alpha, span, sps, shape, normalize, offset), the same
// bits, into out[0 .. pulse_taps_length(span, sps) - 1]: with N = span *
// sps, tap k is c * pulse(k - N / 2 + offset) for k = 0 .. N, the time
// rounded once, and c as `scale` says (the sums of the scale accumulated
// as R's sum() accumulates them). TapsOutcome::refused also where alpha
// is outside [0, 1] or offset is not finite, with nothing written;
// all_zero and zero_sum leave the unscaled taps in out.
inline TapsOutcome pulse_taps(double alpha, std::size_t span, std::size_t sps,
                              PulseShape shape, TapScale scale, double offset,
                              double* out) {
  const detail::Routines* r = detail::buffer_routines();
  if (r == nullptr) return TapsOutcome::not_connected;
  return static_cast<TapsOutcome>(r->pulse_taps_buffers(
      alpha, span, sps, static_cast<int>(shape), static_cast<int>(scale),
      offset, out));
}

}  // namespace TOLMAVEN_FETCH_LAYER

namespace detail {
inline namespace TOLMAVEN_FETCH_LAYER {
inline bool upfirdn_pairs(const double* x, std::size_t n, bool x_complex,
                          const double* h, std::size_t m, bool h_complex,
                          std::size_t up, std::size_t down, std::size_t first,
                          std::size_t count, std::complex<double>* out) {
  const Routines* r = buffer_routines();
  return r != nullptr &&
         r->upfirdn_complex_buffers(x, n, x_complex, h, m, h_complex, up, down,
                                    first, count,
                                    reinterpret_cast<double*>(out));
}
}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace detail
inline namespace TOLMAVEN_FETCH_LAYER {

// upfirdn() of a complex signal and/or complex taps, outputs first ..
// first + count - 1 into out[0 .. count - 1], the bits of R's upfirdn():
// a complex x with real h filters the real and imaginary parts alike;
// complex taps a + bi take four real sums of the kind above, then Re =
// sum(a Re(x)) - sum(b Im(x)) and Im = sum(a Im(x)) + sum(b Re(x)); real
// x with complex h gives sum(a x) and sum(b x). Lengths count complex
// numbers; returns false, and writes nothing, as the real upfirdn() does.
inline bool upfirdn(const std::complex<double>* x, std::size_t n,
                    const double* h, std::size_t m, std::size_t up,
                    std::size_t down, std::size_t first, std::size_t count,
                    std::complex<double>* out) {
  return detail::upfirdn_pairs(detail::doubles(x), n, true, h, m, false, up,
                               down, first, count, out);
}

inline bool upfirdn(const double* x, std::size_t n,
                    const std::complex<double>* h, std::size_t m,
                    std::size_t up, std::size_t down, std::size_t first,
                    std::size_t count, std::complex<double>* out) {
  return detail::upfirdn_pairs(x, n, false, detail::doubles(h), m, true, up,
                               down, first, count, out);
}

inline bool upfirdn(const std::complex<double>* x, std::size_t n,
                    const std::complex<double>* h, std::size_t m,
                    std::size_t up, std::size_t down, std::size_t first,
                    std::size_t count, std::complex<double>* out) {
  return detail::upfirdn_pairs(detail::doubles(x), n, true, detail::doubles(h),
                               m, true, up, down, first, count, out);
}

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#endif
