// The .Call routine behind eye_diagram(): the traces of a signal around its
// sampling instants, the columns of a matrix. Each trace is a run of the
// signal, so the work is copying; it is done here so that the result is
// filled (and its memory first touched) in ranges between interrupt
// checks, without an index as large as the traces. The result is the only
// R object made here, under the unwind protection; the interrupt checks
// go through it too, so a jump out of R unprotects the result on its way.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include <algorithm>
#include <cstring>

#include "r_safe.h"

namespace {

// The result's type and shape, for Rcpp::unwindProtect: each allocation
// here may raise an R error.
struct Traces {
  SEXPTYPE type;
  int rows;
  int cols;
  SEXP row_names;
};

SEXP new_traces(void* data) {
  const Traces& traces = *static_cast<Traces*>(data);
  SEXP out = PROTECT(Rf_allocMatrix(traces.type, traces.rows, traces.cols));
  SEXP names = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(names, 0, traces.row_names);
  Rf_setAttrib(out, R_DimNamesSymbol, names);
  UNPROTECT(2);
  return out;
}

// The bytes of an element of x, and where its elements start.
std::size_t element_size(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP: return sizeof(double);
    case CPLXSXP: return sizeof(Rcomplex);
    default: return sizeof(int);
  }
}

char* bytes_of(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP: return reinterpret_cast<char*>(REAL(x));
    case CPLXSXP: return reinterpret_cast<char*>(COMPLEX(x));
    case INTSXP: return reinterpret_cast<char*>(INTEGER(x));
    default: return reinterpret_cast<char*>(LOGICAL(x));
  }
}

}  // namespace

// Trace j (from 0) of the `count` traces is the `length(row_names)`
// samples of x (double, integer, logical or complex) from sample
// first + j * step (from 0), and the matrix has the same type as x. The R
// code has checked that every trace lies within x and that the rows and
// columns each fit an int.
extern "C" SEXP tolmaven_eye_traces(SEXP x, SEXP first, SEXP step, SEXP count,
                                    SEXP row_names) {
  BEGIN_RCPP
  const R_xlen_t start = static_cast<R_xlen_t>(Rf_asReal(first));
  const R_xlen_t stride = static_cast<R_xlen_t>(Rf_asReal(step));
  Traces shape{static_cast<SEXPTYPE>(TYPEOF(x)), static_cast<int>(Rf_xlength(row_names)),
               static_cast<int>(Rf_asReal(count)), row_names};
  const char* from = bytes_of(tolmaven::materialized(x));
  Rcpp::Shield<SEXP> out(Rcpp::unwindProtect(new_traces, &shape));
  char* to = bytes_of(out);
  const std::size_t size = element_size(x);
  const std::size_t trace_bytes = size * shape.rows;
  const R_xlen_t per_range =
      std::max<R_xlen_t>(1, tolmaven::kCheckedRange / shape.rows);
  tolmaven::in_ranges(shape.cols, per_range, [=](R_xlen_t j, R_xlen_t n) {
    for (R_xlen_t k = j; k < j + n; ++k) {
      std::memcpy(to + k * trace_bytes, from + (start + k * stride) * size,
                  trace_bytes);
    }
  });
  return out;
  END_RCPP
}
