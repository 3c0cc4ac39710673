// The .Call routines of the pulses and sinc element by element, checking
// their own arguments (argument_checks.h), and the taps behind R's
// pulse_taps(), around core/pulse_design.h.
//
// These routines are the package's hot path from R: each checks its
// arguments in C++, allocates its result and nothing else (integer times
// are converted a few at a time, not copied whole), and runs the kernel in
// ranges with a check for an interrupt between them. A short call holds no
// Rcpp handle and enters no unwind protection: those cost more than the
// work.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <cstring>

#include "argument_checks.h"
#include "call_routines.h"
#include "core/kernels.h"
#include "core/pulse_design.h"
#include "elementwise.h"
#include "pulse_routines.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

SEXP checked_pulse(decltype(&core::rcosine) pulse, SEXP t, SEXP alpha,
                  SEXP T) {
  BEGIN_RCPP
  if (SEXP bad = first_bad({{t, core::kNumericVector}, {alpha, core::kRolloff},
                            {T, core::kCount}})) {
    return bad;
  }
  const double a = first_value(alpha);
  const double period = first_value(T);
  return elementwise(t, [=](const double* in, R_xlen_t n, double* out) {
    pulse(in, n, a, period, out);
  });
  END_RCPP
}

// The code of the pulse shape (core::PulseShape) that a single string names
// in full, by its name in R; -1 for anything else (an abbreviation, a
// wrong value), which the R function resolves or words itself. Comparing
// here spares the shortest calls the cost of doing it in R.
int named_shape(SEXP shape) {
  if (TYPEOF(shape) != STRSXP || XLENGTH(shape) != 1 || ATTRIB(shape) != R_NilValue) {
    return -1;
  }
  SEXP name = STRING_ELT(shape, 0);
  if (name == NA_STRING) return -1;
#define TOLMAVEN_SHAPE_NAMED(shape_code, code, r_name) \
  if (std::strcmp(CHAR(name), r_name) == 0) return code;
  TOLMAVEN_PULSE_SHAPES(TOLMAVEN_SHAPE_NAMED)
#undef TOLMAVEN_SHAPE_NAMED
  return -1;
}

}  // namespace

SEXP design_taps(double alpha, int span, int sps, int shape, int scale,
                 double offset, int& outcome) {
  // No taps at all: the parameters' check alone.
  if (span < 0 || sps < 0 || !core::is_scale(scale) ||
      !core::pulse_tap_values(alpha, span, sps, shape, offset, 0, 0, nullptr)) {
    outcome = core::kRefused;
    return R_NilValue;
  }
  const std::size_t n = core::pulse_taps_length(span, sps);
  Rcpp::NumericVector taps = unfilled(static_cast<R_xlen_t>(n));
  double* values = taps.begin();
  in_ranges(static_cast<R_xlen_t>(n), kPulseRange,
            [=](R_xlen_t first, R_xlen_t count) {
              core::pulse_tap_values(alpha, span, sps, shape, offset, first,
                                     count, values + first);
            });
  outcome = core::scale_pulse_taps(values, n, scale);
  if (outcome != core::kTaps) return R_NilValue;
  return taps;
}

}  // namespace tolmaven

extern "C" {

SEXP tolmaven_rcosine_checked(SEXP t, SEXP alpha, SEXP T) {
  return tolmaven::checked_pulse(tolmaven::core::rcosine, t, alpha, T);
}

SEXP tolmaven_sqrtrcosine_checked(SEXP t, SEXP alpha, SEXP T) {
  return tolmaven::checked_pulse(tolmaven::core::sqrtrcosine, t, alpha, T);
}

// The shape is checked first, as the 4th argument: any shape but one
// named in full is reported for the R function to resolve.
SEXP tolmaven_pulse_checked(SEXP t, SEXP alpha, SEXP sps, SEXP shape) {
  const int code = tolmaven::named_shape(shape);
  if (code < 0) return tolmaven::bad_argument(4, tolmaven::core::kValue);
  return tolmaven::checked_pulse(code == tolmaven::core::kNormalShape
                                     ? tolmaven::core::accurate_rcosine
                                     : tolmaven::core::accurate_sqrtrcosine,
                                 t, alpha, sps);
}

SEXP tolmaven_sinc_checked(SEXP x) {
  BEGIN_RCPP
  if (SEXP bad = tolmaven::first_bad({{x, tolmaven::core::kNumericVector}})) {
    return bad;
  }
  return tolmaven::elementwise(x, tolmaven::core::sinc);
  END_RCPP
}

// pulse_taps() of R, on arguments it has checked: the taps, or the
// design's TapsOutcome as an integer for R to word.
SEXP tolmaven_pulse_taps(SEXP alpha, SEXP span, SEXP sps, SEXP shape,
                         SEXP scale, SEXP offset) {
  BEGIN_RCPP
  int outcome = 0;
  SEXP taps = tolmaven::design_taps(
      Rf_asReal(alpha), Rf_asInteger(span), Rf_asInteger(sps),
      Rf_asInteger(shape), Rf_asInteger(scale), Rf_asReal(offset), outcome);
  // Only a refused design allocates here, with nothing to protect.
  if (taps == R_NilValue) return Rf_ScalarInteger(outcome);
  return taps;
  END_RCPP
}

}  // extern "C"
