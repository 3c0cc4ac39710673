// The .Call routines of the functions that look at signals: welch() and
// freq_response() around base R's FFTs (thin bindings over
// core/spectral_passes.h), and eye_diagram()'s traces. The R functions
// check the arguments. No C++ object exists across a call into R here
// (the allocations, an ALTREP signal's expansion, the interrupt checks):
// an R error or an interrupt jumps out past plain values only, and R's own
// unwinding unprotects the result, so nothing is held afterwards.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <Rinternals.h>

#include <cstddef>
#include <cstring>

#include "core/spectral_passes.h"

namespace {

namespace sp = tolmaven::spectral;

std::size_t size_of(SEXP n) { return static_cast<std::size_t>(Rf_asReal(n)); }

// Elements copied between two checks for an interrupt: well under a
// millisecond of copying.
constexpr R_xlen_t kCopiedRange = 65536;

// The bytes of an element of x (double, integer, logical or complex).
std::size_t element_size(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP: return sizeof(double);
    case CPLXSXP: return sizeof(Rcomplex);
    default: return sizeof(int);
  }
}

// Where the elements of x start; an ALTREP x (a compact sequence, say)
// is expanded first.
char* bytes_of(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP: return reinterpret_cast<char*>(REAL(x));
    case CPLXSXP: return reinterpret_cast<char*>(COMPLEX(x));
    case INTSXP: return reinterpret_cast<char*>(INTEGER(x));
    default: return reinterpret_cast<char*>(LOGICAL(x));
  }
}

// The values of a double or complex vector, as doubles (interleaved re, im
// for complex).
double* values_of(SEXP z) { return reinterpret_cast<double*>(bytes_of(z)); }

}  // namespace

extern "C" {

// welch(): `segments` windowed segments of x (double or complex) of
// length(w) samples, from sample `first` (from 0) and `step` apart: a
// complex matrix of one segment per column, or of two for a double x
// (gather_windowed()).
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

// freq_response(): the double taps h folded onto `size` (even) points, as size / 2 complex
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

// eye_diagram(): trace j (from 0) of the `count` traces is the `length(row_names)`
// samples of x (double, integer, logical or complex) from sample
// first + j * step (from 0), and the matrix has the same type as x and
// row_names as its row names. The R code has checked that every trace
// lies within x and that the rows and columns each fit an int.
SEXP tolmaven_eye_traces(SEXP x, SEXP first, SEXP step, SEXP count,
                         SEXP row_names) {
  const R_xlen_t start = static_cast<R_xlen_t>(Rf_asReal(first));
  const R_xlen_t stride = static_cast<R_xlen_t>(Rf_asReal(step));
  const int rows = static_cast<int>(XLENGTH(row_names));
  const int cols = static_cast<int>(Rf_asReal(count));
  const char* from = bytes_of(x);
  SEXP out = PROTECT(Rf_allocMatrix(TYPEOF(x), rows, cols));
  SEXP names = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(names, 0, row_names);
  Rf_setAttrib(out, R_DimNamesSymbol, names);
  char* to = bytes_of(out);
  const std::size_t size = element_size(x);
  const std::size_t trace_bytes = size * rows;
  const R_xlen_t per_range = rows < kCopiedRange ? kCopiedRange / rows : 1;
  for (R_xlen_t j = 0; j < cols; j += per_range) {
    if (j > 0) R_CheckUserInterrupt();
    const R_xlen_t end = cols - j < per_range ? cols : j + per_range;
    for (R_xlen_t k = j; k < end; ++k) {
      std::memcpy(to + k * trace_bytes, from + (start + k * stride) * size,
                  trace_bytes);
    }
  }
  UNPROTECT(2);
  return out;
}

}  // extern "C"
