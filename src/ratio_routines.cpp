// The .Call routines of resampling at any ratio (R/ratio.R): outputs of
// the core's interpolation (core/ratio_resampling.h) from held samples,
// and the place of a stream after its samples so far, so that R's
// resample_ratio() and ratio_stream() ask the core for every count and
// window rather than work them out again. The design is a double vector
// c(width, phase_bits, step) beside the bank's taps; one that the core
// does not take is reported as c(1, core::kState), for R to word.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <cmath>

#include "argument_checks.h"
#include "call_routines.h"
#include "core/codes.h"
#include "core/ratio_resampling.h"
#include "r_safe.h"

namespace {

namespace core = tolmaven::core;

// The most phase bits a bank may have.
constexpr double kMostPhaseBits = 24;

bool whole_from(double v, double least, double most) {
  return v >= least && v <= most && v == std::trunc(v);
}

// The bank and step of a design, checked: false where the core does not
// take them.
bool read_design(SEXP bank, SEXP design, core::InterpolatorBank& b, core::SampleTime& step) {
  if (TYPEOF(bank) != REALSXP || TYPEOF(design) != REALSXP || XLENGTH(design) != 3) {
    return false;
  }
  const double width = REAL(design)[0], bits = REAL(design)[1], samples = REAL(design)[2];
  if (!whole_from(width, 2, 0x1p31) || std::fmod(width, 2) != 0 ||
      !whole_from(bits, 0, kMostPhaseBits) || !core::step_accepted(samples) ||
      static_cast<double>(XLENGTH(bank)) != width * (std::ldexp(1.0, static_cast<int>(bits)) + 1)) {
    return false;
  }
  b = core::InterpolatorBank{REAL(bank), static_cast<std::size_t>(width),
                             static_cast<unsigned>(bits)};
  step = core::sample_time(samples);
  return true;
}

}  // namespace

// Outputs first .. first + count - 1 of each of the `channels` columns of
// x (a double or complex vector of held * channels samples, channel by
// channel, the signal's samples origin .. origin + held - 1, zeros
// outside), as one double or complex vector of count * channels, channel
// by channel; R puts on the shape. Interruptible between ranges of about
// a millisecond of work. For R code that has checked the counts (whole
// doubles, origin 0 or more).
extern "C" SEXP tolmaven_ratio_range(SEXP x, SEXP channels, SEXP origin, SEXP bank,
                                     SEXP design, SEXP first, SEXP count) {
  BEGIN_RCPP
  core::InterpolatorBank b{};
  core::SampleTime step{};
  if (!read_design(bank, design, b, step)) return tolmaven::bad_argument(1, core::kState);
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const R_xlen_t cols = static_cast<R_xlen_t>(Rf_asReal(channels));
  const R_xlen_t held = cols > 0 ? Rf_xlength(x) / cols : 0;
  const R_xlen_t n = static_cast<R_xlen_t>(Rf_asReal(count));
  const double from = Rf_asReal(first);
  const std::int64_t start = static_cast<std::int64_t>(Rf_asReal(origin));
  if (cols < 1 || Rf_xlength(x) % cols != 0) return tolmaven::bad_argument(1, core::kState);
  x = tolmaven::materialized(x);
  SEXP out = PROTECT(tolmaven::allocated(x_complex ? CPLXSXP : REALSXP, n * cols));
  const std::size_t parts = x_complex ? 2 : 1;
  const double* xs = x_complex ? reinterpret_cast<const double*>(COMPLEX(x)) : REAL(x);
  double* y = x_complex ? reinterpret_cast<double*>(COMPLEX(out)) : REAL(out);
  // Each output takes 2 * width products a part.
  const R_xlen_t per_range = std::max<R_xlen_t>(
      1, tolmaven::kConvWork / static_cast<R_xlen_t>(2 * b.width * parts));
  for (R_xlen_t c = 0; c < cols; ++c) {
    tolmaven::in_ranges(n, per_range, [&](R_xlen_t k, R_xlen_t size) {
      core::resample_at_ratio(b, step, xs + c * held * parts, start,
                              static_cast<std::size_t>(held), x_complex,
                              static_cast<std::uint64_t>(from) + k,
                              static_cast<std::size_t>(size), y + (c * n + k) * parts);
    });
    if (c + 1 < cols) tolmaven::check_interrupt();
  }
  UNPROTECT(1);
  return out;
  END_RCPP
}

// A stream's place after `seen` samples, of which outputs 0 .. emitted - 1
// have been returned: c(total, complete, keep), the outputs of a signal of
// `seen` samples, those the samples complete while more may follow, and
// the first sample to hold for the outputs after those (from 0, at most
// seen). For whole doubles of 0 or more.
extern "C" SEXP tolmaven_ratio_place(SEXP bank, SEXP design, SEXP seen) {
  BEGIN_RCPP
  core::InterpolatorBank b{};
  core::SampleTime step{};
  if (!read_design(bank, design, b, step)) return tolmaven::bad_argument(1, core::kState);
  const std::uint64_t n = static_cast<std::uint64_t>(Rf_asReal(seen));
  const std::uint64_t complete = core::outputs_complete(step, b.width, n);
  const std::int64_t needed = core::first_sample(step, b.width, complete);
  const double keep = std::min(static_cast<double>(std::max<std::int64_t>(0, needed)),
                               static_cast<double>(n));
  Rcpp::NumericVector place = {static_cast<double>(core::outputs_before(step, n)),
                               static_cast<double>(complete), keep};
  return place;
  END_RCPP
}
