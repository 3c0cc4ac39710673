// The .Call routine of eye_diagram()'s traces. The R function checks the
// arguments. No C++ object exists across a call into R here (the
// allocations, an ALTREP signal's expansion, the interrupt checks): an R
// error or an interrupt jumps out past plain values only, and R's own
// unwinding unprotects the result, so nothing is held afterwards.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <Rinternals.h>

#include <cstddef>
#include <cstring>

namespace {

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

}  // namespace

extern "C" {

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
