// The routines on R vectors that tolmaven registers for other packages, and
// the demonstration list; and the public header's codes held to the
// core's.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven.h>
#include <tolmaven/linked.h>

#include <cstdio>
#include <exception>

#include "core/codes.h"
#include "core/symbol_slicer.h"
#include "rcpp_api.h"
#include "registered_routines.h"

namespace tolmaven {

// The enums of the public header (<tolmaven.h>, <tolmaven/buffers.h>,
// <tolmaven/receiver.h>) cross to tolmaven's routines as the codes of
// core/codes.h (Constellation::Family::none as core/symbol_slicer.h's
// kNoFamily).
#define TOLMAVEN_SAME_CODE(public_code, core_code)                        \
  static_assert(static_cast<int>(public_code) == core::core_code,        \
                #public_code " is the core's " #core_code);
TOLMAVEN_SAME_CODE(PulseShape::sqrt, kSqrtShape)
TOLMAVEN_SAME_CODE(PulseShape::normal, kNormalShape)
TOLMAVEN_SAME_CODE(TapScale::energy, kEnergy)
TOLMAVEN_SAME_CODE(TapScale::passband, kPassband)
TOLMAVEN_SAME_CODE(TapScale::peak, kPeak)
TOLMAVEN_SAME_CODE(TapScale::none, kUnscaled)
TOLMAVEN_SAME_CODE(TapsOutcome::taps, kTaps)
TOLMAVEN_SAME_CODE(TapsOutcome::refused, kRefused)
TOLMAVEN_SAME_CODE(TapsOutcome::all_zero, kAllZero)
TOLMAVEN_SAME_CODE(TapsOutcome::zero_sum, kZeroSum)
TOLMAVEN_SAME_CODE(Method::direct, kDirect)
TOLMAVEN_SAME_CODE(Method::fft, kFft)
TOLMAVEN_SAME_CODE(Method::automatic, kAuto)
TOLMAVEN_SAME_CODE(TimingDetector::maximum_likelihood, kMaximumLikelihood)
TOLMAVEN_SAME_CODE(TimingDetector::gardner, kGardner)
TOLMAVEN_SAME_CODE(TimingDetector::mueller_muller, kMuellerMuller)
TOLMAVEN_SAME_CODE(EqualizerAlgorithm::lms, kLms)
TOLMAVEN_SAME_CODE(EqualizerAlgorithm::normalised_lms, kNormalisedLms)
TOLMAVEN_SAME_CODE(EqualizerAlgorithm::constant_modulus, kConstantModulus)
TOLMAVEN_SAME_CODE(Constellation::Family::psk, kPskFamily)
TOLMAVEN_SAME_CODE(Constellation::Family::qam, kQamFamily)
TOLMAVEN_SAME_CODE(Constellation::Family::none, kNoFamily)
#undef TOLMAVEN_SAME_CODE

namespace registered {
namespace {

// work()'s result; its exception's message as a character vector; or R's
// error or interrupt resumed once the handles in work() are gone. Nothing
// here has a destructor, so the resumed jump skips none.
template <typename Work>
SEXP guarded(Work work) {
  SEXP token = nullptr;
  char refused[512] = "c++ exception (unknown reason)";
  try {
    return work();
  } catch (Rcpp::LongjumpException& e) {
    token = e.token;
  } catch (std::exception& e) {
    std::snprintf(refused, sizeof refused, "%s", e.what());
  } catch (...) {
  }
  if (token != nullptr) Rcpp::internal::resumeJump(token);
  return Rf_mkString(refused);
}

}  // namespace

SEXP rcosine(SEXP t, SEXP alpha, SEXP T) {
  return guarded([&] { return ::rcosine(t, alpha, T); });
}

SEXP sqrtrcosine(SEXP t, SEXP alpha, SEXP T) {
  return guarded([&] { return ::sqrtrcosine(t, alpha, T); });
}

SEXP sinc(SEXP x) {
  return guarded([&] { return ::sinc(x); });
}

SEXP conv(SEXP x, SEXP h) {
  return guarded([&] { return ::conv(x, h); });
}

SEXP upfirdn(SEXP x, SEXP h, int up, int down) {
  return guarded([&] { return rcpp_api::upfirdn(x, h, up, down); });
}

SEXP demonstration_list(void) {
  return guarded([] { return ::rcpp_hello(); });
}

SEXP pulse(SEXP t, double alpha, double sps, int shape) {
  return guarded([&] { return rcpp_api::pulse(t, alpha, sps, shape); });
}

SEXP pulse_taps(double alpha, int span, int sps, int shape, int scale,
                double offset) {
  return guarded([&] {
    return rcpp_api::pulse_taps(alpha, span, sps, shape, scale, offset);
  });
}

SEXP upfirdn_complex(SEXP x, SEXP h, int up, int down) {
  return guarded([&] { return rcpp_api::upfirdn_complex(x, h, up, down); });
}

SEXP conv_by(SEXP x, SEXP h, int method) {
  return guarded([&] { return rcpp_api::conv_by(x, h, method); });
}

SEXP upfirdn_by(SEXP x, SEXP h, int up, int down, int method) {
  return guarded([&] { return rcpp_api::upfirdn_by(x, h, up, down, method); });
}

}  // namespace registered
}  // namespace tolmaven

// The demonstration list offered to native callers: a call that needs no
// input and shows a client that it reaches the library (through the link
// or the registered routines), kept in the API for the clients that use
// it. It lives here, beside its registered routine, rather than in a file
// of its own, whose Rcpp debugging information alone would weigh more than
// a hundred kilobytes of the installed library.
namespace {

// The list, for Rcpp::unwindProtect: each allocation may raise an R error,
// which must reach a native caller as Rcpp::LongjumpException.
SEXP hello_list(void*) {
  SEXP words = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(words, 0, Rf_mkChar("foo"));
  SET_STRING_ELT(words, 1, Rf_mkChar("bar"));
  SEXP numbers = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(numbers)[0] = 0.0;
  REAL(numbers)[1] = 1.0;
  SEXP list = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(list, 0, words);
  SET_VECTOR_ELT(list, 1, numbers);
  UNPROTECT(3);
  return list;
}

}  // namespace

// list(c("foo", "bar"), c(0, 1)): unnamed, new on every call.
Rcpp::List rcpp_hello() {
  return Rcpp::List(Rcpp::unwindProtect(hello_list, nullptr));
}
