// The .Call routines of the filter designs (R/fir_design.R, R/lowpass.R), thin
// bindings over the core: the Remez exchange (core/remez_exchange.h) and
// the screen of Kaiser-window lengths (core/kaiser_screen.h). The R
// functions check the arguments; the routines hand back what the core
// reached, with outcomes by their codes (core/codes.h).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <vector>

#include "core/kaiser_screen.h"
#include "core/remez_exchange.h"
#include "r_safe.h"

namespace {

namespace rz = tolmaven::remez;

void poll_interrupt(void*) { tolmaven::check_interrupt(); }

}  // namespace

extern "C" {

// remez(): n taps for the bands, a double matrix of one column per band
// (lower and upper edge in cycles per sample, desired amplitude at each,
// weight), the response's code (codes$fir_response), the grid density and
// the iterations allowed. A list of the taps, the outcome's code
// (codes$remez_outcome), the iterations made, and the ripple (the largest
// weighted error on the grid).
SEXP tolmaven_remez(SEXP n, SEXP bands, SEXP type, SEXP density, SEXP iterations) {
  BEGIN_RCPP
  const std::size_t taps = static_cast<std::size_t>(Rf_asReal(n));
  const std::size_t count = static_cast<std::size_t>(Rf_ncols(bands));
  const double* edges = REAL(bands);
  std::vector<rz::Band> list(count);
  for (std::size_t b = 0; b < count; ++b) {
    const double* v = edges + 5 * b;
    list[b] = rz::Band{v[0], v[1], v[2], v[3], v[4]};
  }
  Rcpp::NumericVector h = tolmaven::unfilled(static_cast<R_xlen_t>(taps));
  const int response = Rf_asInteger(type);
  if (!tolmaven::core::is_fir_response(response)) Rcpp::stop("remez: bad response code");
  const rz::Result result = rz::design(
      taps, list.data(), count, static_cast<rz::Response>(response),
      static_cast<std::size_t>(Rf_asReal(density)), Rf_asInteger(iterations),
      h.begin(), poll_interrupt, nullptr);
  return Rcpp::List::create(
      Rcpp::Named("taps") = h,
      Rcpp::Named("outcome") = static_cast<int>(result.outcome),
      Rcpp::Named("iterations") = result.iterations,
      Rcpp::Named("ripple") = result.ripple);
  END_RCPP
}

// The Kaiser-window designs: the first odd length from m up to `last`
// that the screen cannot rule out (kaiser::first_candidate()) for the
// ideal (a double matrix of one column per sinc term: cutoff in cycles
// per sample, sign), the impulse at the middle, the window's beta, the
// checked bands (a double matrix of one column per band: lower and upper
// edge, gain) and delta. c(length, the size of its check grid); last + 2
// and 0 where every length to last fails.
SEXP tolmaven_kaiser_screen(SEXP m, SEXP last, SEXP ideal, SEXP impulse,
                            SEXP beta, SEXP bands, SEXP delta) {
  BEGIN_RCPP
  namespace kz = tolmaven::kaiser;
  const std::size_t terms = static_cast<std::size_t>(Rf_ncols(ideal));
  std::vector<double> cutoffs(terms), signs(terms);
  for (std::size_t i = 0; i < terms; ++i) {
    cutoffs[i] = REAL(ideal)[2 * i];
    signs[i] = REAL(ideal)[2 * i + 1];
  }
  const std::size_t count = static_cast<std::size_t>(Rf_ncols(bands));
  std::vector<kz::CheckedBand> checked(count);
  for (std::size_t b = 0; b < count; ++b) {
    const double* v = REAL(bands) + 3 * b;
    checked[b] = kz::CheckedBand{v[0], v[1], v[2]};
  }
  const kz::Ideal ideal{cutoffs.data(), signs.data(), terms, Rf_asReal(impulse)};
  const std::size_t until = static_cast<std::size_t>(Rf_asReal(last));
  const std::size_t length = kz::first_candidate(
      static_cast<std::size_t>(Rf_asReal(m)), until, ideal, Rf_asReal(beta),
      checked.data(), count, Rf_asReal(delta), poll_interrupt, nullptr);
  Rcpp::NumericVector out(2);
  out[0] = static_cast<double>(length);
  out[1] = length > until ? 0.0 : static_cast<double>(kz::check_grid_size(length));
  return out;
  END_RCPP
}

}  // extern "C"
