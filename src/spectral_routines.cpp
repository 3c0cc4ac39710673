// The .Call routines of welch() and freq_response() around base R's FFTs:
// thin bindings over core/spectral_passes.h. The R functions check the
// arguments and call them on blocks small enough to need no interrupt
// check; each allocates its result and holds no C++ object across it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include <Rinternals.h>

#include "core/spectral_passes.h"

namespace {

namespace sp = tolmaven::spectral;

double* values_of(SEXP z) {
  return TYPEOF(z) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(z)) : REAL(z);
}

std::size_t size_of(SEXP n) { return static_cast<std::size_t>(Rf_asReal(n)); }

}  // namespace

extern "C" {

// `segments` windowed segments of x (double or complex) of length(w)
// samples, from sample `first` (from 0) and `step` apart: a complex matrix
// of one segment per column, or of two for a double x (gather_windowed()).
SEXP tolmaven_windowed_segments(SEXP x, SEXP first, SEXP step, SEXP segments,
                                SEXP w) {
  const bool pairs = TYPEOF(x) != CPLXSXP;
  const std::size_t count = size_of(segments);
  const std::size_t length = XLENGTH(w);
  const std::size_t cols = pairs ? (count + 1) / 2 : count;
  SEXP out = PROTECT(Rf_allocMatrix(CPLXSXP, static_cast<int>(length),
                                    static_cast<int>(cols)));
  sp::gather_windowed(values_of(x), pairs, size_of(first), size_of(step), count,
                      REAL(w), length, values_of(out));
  UNPROTECT(1);
  return out;
}

// power (a double vector) plus the squared magnitudes of the complex
// matrix z summed along its rows.
SEXP tolmaven_add_squared_magnitudes(SEXP power, SEXP z) {
  const std::size_t rows = XLENGTH(power);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, rows));
  sp::add_squared_magnitudes(REAL(power), values_of(z), rows,
                             rows == 0 ? 0 : XLENGTH(z) / rows, REAL(out));
  UNPROTECT(1);
  return out;
}

// The double taps h folded onto `size` (even) points, as size / 2 complex
// values (fold_in_pairs()).
SEXP tolmaven_fold_in_pairs(SEXP h, SEXP size) {
  const std::size_t n = size_of(size);
  SEXP out = PROTECT(Rf_allocVector(CPLXSXP, n / 2));
  sp::fold_in_pairs(REAL(h), XLENGTH(h), n, values_of(out));
  UNPROTECT(1);
  return out;
}

// The first size / 2 bins of the DFT of `size` real points, from the DFT
// z of their pairs (unpack_real_dft()).
SEXP tolmaven_unpack_real_dft(SEXP z, SEXP size) {
  const std::size_t n = size_of(size);
  SEXP out = PROTECT(Rf_allocVector(CPLXSXP, n / 2));
  sp::unpack_real_dft(values_of(z), n, values_of(out));
  UNPROTECT(1);
  return out;
}

}  // extern "C"
