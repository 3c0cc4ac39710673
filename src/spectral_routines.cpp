// The .Call routines of welch(), spectrogram() and freq_response(): thin
// bindings over core/spectral_transforms.h, called by R code that has
// checked their arguments. The transforms' plans and buffers are C++
// objects, so the routines run in an Rcpp frame: an interrupt between
// ranges of segments arrives as Rcpp::LongjumpException, which unwinds
// them before END_RCPP hands R its jump. Where the transforms' memory runs
// out a routine returns NULL, for the R function to say so.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include "r_safe.h"  // Rcpp's headers before R's own

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "call_routines.h"
#include "core/codes.h"
#include "core/spectral_transforms.h"

namespace {

namespace sp = tolmaven::spectral;

std::size_t size_of(SEXP n) { return static_cast<std::size_t>(Rf_asReal(n)); }

// The double or complex elements of a vector, as doubles.
double* doubles_of(SEXP v) {
  return TYPEOF(v) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(v)) : REAL(v);
}

// Segments of nfft points between checks for an interrupt: about
// kFftWork points times log2 of the length, half as many for complex
// ones, as for upfirdn's FFT path.
R_xlen_t segments_per_range(std::size_t nfft, bool complex) {
  const double n = static_cast<double>(nfft);
  const double work = n * std::max(1.0, std::log2(n)) * (complex ? 2 : 1);
  return static_cast<R_xlen_t>(std::max(1.0, std::floor(tolmaven::kFftWork / work)));
}

}  // namespace

extern "C" {

// welch() and spectrogram(): `count` segments of length(w) samples,
// `step` apart, of each channel of x (a double or complex vector, or the
// columns of a matrix), each detrended as the code `detrend` says,
// windowed by w and transformed at nfft points. Row r of a
// segment's column is its periodogram at the bin rows[r] (from 0, below
// the transform's bins) times scale[r]. With `summed` FALSE, the columns:
// count of them for each channel, one after another; with TRUE, their sums
// over each channel's segments, added one segment after another, a column
// for each channel. A double vector without dim.
SEXP tolmaven_segment_spectra(SEXP x, SEXP step, SEXP count, SEXP w, SEXP nfft,
                              SEXP detrend, SEXP rows, SEXP scale, SEXP summed) {
  BEGIN_RCPP
  const bool complex = TYPEOF(x) == CPLXSXP;
  const bool matrix = Rf_isMatrix(x);
  const R_xlen_t channels = matrix ? Rf_ncols(x) : 1;
  const R_xlen_t samples = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const R_xlen_t segments = static_cast<R_xlen_t>(Rf_asReal(count));
  const std::size_t hop = size_of(step);
  const R_xlen_t nrows = Rf_xlength(rows);
  const bool sums = Rf_asLogical(summed) == TRUE;
  const R_xlen_t columns = sums ? channels : segments * channels;
  // The pointers first (an ALTREP x expands here), then the C++ objects.
  const double* xs = doubles_of(x);
  const double* window = REAL(w);
  const int* bins = INTEGER(rows);
  const double* scales = REAL(scale);
  SEXP out = PROTECT(tolmaven::new_result_vector(REALSXP, nrows * columns));
  double* y = REAL(out);
  if (sums) std::fill(y, y + nrows * columns, 0.0);
  sp::SegmentSpectra spectra(window, Rf_xlength(w), size_of(nfft), complex,
                             static_cast<tolmaven::core::Detrend>(Rf_asInteger(detrend)));
  if (!spectra.ready()) {
    UNPROTECT(1);
    return R_NilValue;
  }
  const std::size_t width = complex ? 2 : 1;
  for (R_xlen_t c = 0; c < channels; ++c) {
    if (c > 0) tolmaven::check_interrupt();
    const double* signal = xs + c * samples * width;
    double* channel = y + c * nrows * (sums ? 1 : segments);
    tolmaven::in_ranges(segments, segments_per_range(size_of(nfft), complex),
                        [&](R_xlen_t first, R_xlen_t n) {
      spectra.run(signal + first * hop * width, hop, n, bins, scales, nrows, sums,
                  sums ? channel : channel + first * nrows);
    });
  }
  UNPROTECT(1);
  return out;
  END_RCPP
}

// freq_response(): the DTFT of the double or complex taps h at k / size,
// k = 0 ... count - 1, a complex vector (taps_dft()).
SEXP tolmaven_taps_dft(SEXP h, SEXP size, SEXP count) {
  const R_xlen_t n = static_cast<R_xlen_t>(Rf_asReal(count));
  SEXP out = PROTECT(Rf_allocVector(CPLXSXP, n));
  const bool done = sp::taps_dft(doubles_of(h), Rf_xlength(h), TYPEOF(h) == CPLXSXP,
                                 size_of(size), n, doubles_of(out));
  UNPROTECT(1);
  return done ? out : R_NilValue;
}

}  // extern "C"
