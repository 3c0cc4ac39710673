// tolmaven: pulse-shaping kernels for C++ code in other R packages.
//
// Two layers: <tolmaven/buffers.h>, the buffer functions on plain C++
// types, needing no Rcpp; and this header, which adds the functions on Rcpp
// vectors on top. Two ways in, with the same kernels behind both:
//
// 1. Registered routines (every platform R supports). Declare
//    `LinkingTo: Rcpp, tolmaven` and `Imports: tolmaven` in DESCRIPTION
//    (or `// [[Rcpp::depends(tolmaven)]]` for Rcpp::sourceCpp()), include
//    this header and call the functions of namespace tolmaven. They fetch
//    tolmaven's routines through R_GetCCallable, loading tolmaven's
//    namespace if it is not loaded yet; no link flags are needed. Only C
//    types (pointers, sizes, SEXP) cross between the two libraries.
// 2. Linking (GNU ld and the like): include <tolmaven/linked.h> for the
//    functions at global scope that tolmaven's shared library exports, and
//    link against it (see ?tolmaven).
//
// Thread safety:
// - The buffer functions (those taking `const double*`, see
//   <tolmaven/buffers.h>, which states their contract on threads and
//   buffers) are safe from any thread once tolmaven::connect() (or any
//   function here) has run on R's main thread; before that, on another
//   thread, they refuse (false) or fill their outputs with NaN.
// - Every other function allocates its result through R and must be
//   called on R's main thread, inside an Rcpp frame (BEGIN_RCPP/END_RCPP,
//   or a function exported with Rcpp attributes). A failed allocation, a
//   user interrupt, a time limit set by setTimeLimit() and a failure to
//   load tolmaven all reach the caller as Rcpp::LongjumpException, which
//   END_RCPP turns back into R's own error or interrupt once the C++ stack
//   has been unwound. Long calls let R check for an interrupt every few
//   milliseconds.
//
// The functions: the reference pulses rcosine() and sqrtrcosine(), sinc(),
// conv(), upfirdn(); and, as R's functions of the same names, the design
// functions pulse() and pulse_taps() and complex upfirdn_complex(). The
// stateful filter, UpfirdnFilter, is in <tolmaven/buffers.h>; the
// receiver's loops, TimingSync, CarrierSync and Equalizer, in
// <tolmaven/receiver.h>.
//
// Times and symbol periods are in samples. No function modifies its
// inputs; every Rcpp vector returned is new and carries no attributes.
#ifndef TOLMAVEN_H
#define TOLMAVEN_H

#include <Rcpp.h>

#include "tolmaven/buffers.h"
#include "tolmaven/buffers/connection_rcpp.h"
#include "tolmaven/receiver.h"

namespace tolmaven {
namespace detail {

// A call of a routine on R vectors, for Rcpp::unwindProtect.
template <typename Call>
SEXP call_routine(void* call) {
  return (*static_cast<Call*>(call))();
}

// The routine's result, run under Rcpp's unwind protection: an R error
// becomes Rcpp::LongjumpException, a call the routine refused
// Rcpp::exception with its message.
template <typename Call>
SEXP vectors_result(Call call) {
  SEXP result = Rcpp::unwindProtect(call_routine<Call>, &call);
  if (TYPEOF(result) == STRSXP) {
    throw Rcpp::exception(CHAR(STRING_ELT(result, 0)), false);
  }
  return result;
}

}  // namespace detail

// The raised-cosine pulse at the times t for the roll-off alpha[0] and the
// symbol period T[0] (truncated to whole samples). Parameters that fail the
// checks of the buffer function, or an alpha or T not of length 1, give the
// rejection result: a new vector of length 1 holding 0.
inline Rcpp::NumericVector rcosine(Rcpp::NumericVector t,
                                   Rcpp::NumericVector alpha,
                                   Rcpp::NumericVector T) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.rcosine_vectors(t, alpha, T); });
}

// The square-root raised-cosine pulse; parameters as rcosine().
inline Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                       Rcpp::NumericVector alpha,
                                       Rcpp::NumericVector T) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.sqrtrcosine_vectors(t, alpha, T); });
}

// sin(x) / x element by element, exactly 1 where x is zero.
inline Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.sinc_vectors(x); });
}

// The full convolution of x and h: conv_length() elements.
inline Rcpp::NumericVector conv(Rcpp::NumericVector x,
                                Rcpp::NumericVector h) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.conv_vectors(x, h); });
}

// upfirdn() of x with the taps h (upfirdn_length() elements); up or down
// below 1, no taps, or a result too long for R raise Rcpp::exception.
// x's attributes (a dim among them) are ignored.
inline Rcpp::NumericVector upfirdn(Rcpp::NumericVector x,
                                   Rcpp::NumericVector h, int up, int down) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.upfirdn_vectors(x, h, up, down); });
}

// The demonstration list, which shows a client that it reaches tolmaven:
// list(c("foo", "bar"), c(0, 1)), unnamed, new on every call. Not part of
// the pulse-shaping API.
inline Rcpp::List rcpp_hello() {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] { return r.demonstration_list(); });
}

// ---- Filter design and complex upfirdn -------------------------------------

// R's pulse(t, alpha, sps, shape): the pulse right at every time (see the
// buffer function pulse()). alpha outside [0, 1] or NaN, or sps not a
// whole number of at least 1, raise Rcpp::exception.
inline Rcpp::NumericVector pulse(Rcpp::NumericVector t, double alpha,
                                 double sps,
                                 PulseShape shape = PulseShape::sqrt) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result(
      [&] { return r.pulse_vectors(t, alpha, sps, static_cast<int>(shape)); });
}

// R's pulse_taps(alpha, span, sps, shape, normalize, offset): span * sps
// + 1 taps, the same bits. A design that R refuses, or taps that cannot
// be scaled as asked, raise Rcpp::exception with the reason.
inline Rcpp::NumericVector pulse_taps(double alpha, int span, int sps,
                                      PulseShape shape = PulseShape::sqrt,
                                      TapScale scale = TapScale::energy,
                                      double offset = 0) {
  const auto& r = detail::routines_fetched_under_rcpp();
  return detail::vectors_result([&] {
    return r.pulse_taps_vectors(alpha, span, sps, static_cast<int>(shape),
                                static_cast<int>(scale), offset);
  });
}

namespace detail {
inline SEXP complex_upfirdn(SEXP x, SEXP h, int up, int down) {
  const auto& r = routines_fetched_under_rcpp();
  return vectors_result([&] { return r.upfirdn_complex_vectors(x, h, up, down); });
}
}  // namespace detail

// R's upfirdn() of a complex signal and/or complex taps: a complex
// vector, the same bits. Refusals as upfirdn()'s.
inline Rcpp::ComplexVector upfirdn_complex(Rcpp::ComplexVector x,
                                           Rcpp::NumericVector h, int up,
                                           int down) {
  return detail::complex_upfirdn(x, h, up, down);
}
inline Rcpp::ComplexVector upfirdn_complex(Rcpp::NumericVector x,
                                           Rcpp::ComplexVector h, int up,
                                           int down) {
  return detail::complex_upfirdn(x, h, up, down);
}
inline Rcpp::ComplexVector upfirdn_complex(Rcpp::ComplexVector x,
                                           Rcpp::ComplexVector h, int up,
                                           int down) {
  return detail::complex_upfirdn(x, h, up, down);
}

// ---- The FFT path of conv and upfirdn -------------------------------------
//
// How conv() and upfirdn() compute: the exact direct sums (as the
// functions above); FFTs (see conv_fft() in <tolmaven/buffers.h> for their
// accuracy); or automatic: FFTs where they are expected to be faster and
// every value of x and h is finite, the direct sums otherwise.
enum class Method : int { direct = 0, fft = 1, automatic = 2 };

// conv() by the method given.
inline Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h,
                                Method method) {
  const auto& r = detail::routines_fetched_under_rcpp();
  const int code = static_cast<int>(method);
  return detail::vectors_result([&] { return r.conv_method_vectors(x, h, code); });
}

// upfirdn() by the method given.
inline Rcpp::NumericVector upfirdn(Rcpp::NumericVector x,
                                   Rcpp::NumericVector h, int up, int down,
                                   Method method) {
  const auto& r = detail::routines_fetched_under_rcpp();
  const int code = static_cast<int>(method);
  return detail::vectors_result(
      [&] { return r.upfirdn_method_vectors(x, h, up, down, code); });
}

}  // namespace tolmaven

#endif
