// The elements of R's numeric vectors as doubles, for the element-wise
// routines: a double vector is read where it lies, an integer, logical or
// ALTREP one converted a batch at a time, in ranges with a check for an
// interrupt between them.
#ifndef TOLMAVEN_ELEMENTWISE_H
#define TOLMAVEN_ELEMENTWISE_H

#include <Rcpp.h>

#include <algorithm>

#include "r_safe.h"

namespace tolmaven {

// Elements per batch converted to doubles on the stack.
constexpr R_xlen_t kBatch = 2048;

// Elements from .. from + count - 1 of the double, integer or logical x,
// as doubles.
struct Region {
  SEXP x;
  R_xlen_t from;
  R_xlen_t count;
  double* out;
};

// An ALTREP vector's own method may run R code or expand the vector, so
// it runs under the unwind protection (R_CheckUserInterrupt aside, the
// only call here that may raise an R error).
inline SEXP read_region(void* data) {
  const Region& r = *static_cast<Region*>(data);
  if (TYPEOF(r.x) == REALSXP) {
    REAL_GET_REGION(r.x, r.from, r.count, r.out);
    return R_NilValue;
  }
  int ints[kBatch];  // NA_LOGICAL is NA_INTEGER
  if (TYPEOF(r.x) == LGLSXP) {
    LOGICAL_GET_REGION(r.x, r.from, r.count, ints);
  } else {
    INTEGER_GET_REGION(r.x, r.from, r.count, ints);
  }
  for (R_xlen_t i = 0; i < r.count; ++i) {
    r.out[i] = ints[i] == NA_INTEGER ? NA_REAL : ints[i];
  }
  return R_NilValue;
}

inline void read_doubles(Region region) {
  if (ALTREP(region.x)) {
    Rcpp::unwindProtect(read_region, &region);
  } else {
    read_region(&region);
  }
}

// fill(in, count, out) over the elements of the plain numeric x as
// doubles, into y. A double vector is read where it lies; an integer
// vector, or an ALTREP one such as the compact sequence 1:n, is converted
// a batch at a time, so that it is neither copied whole nor expanded.
template <typename Fill>
void over_doubles(SEXP x, double* y, Fill fill) {
  const R_xlen_t n = Rf_xlength(x);
  if (TYPEOF(x) == REALSXP && !ALTREP(x)) {
    const double* in = REAL(x);
    in_ranges(n, kCheckedRange, [&](R_xlen_t first, R_xlen_t count) {
      fill(in + first, count, y + first);
    });
    return;
  }
  in_ranges(n, kCheckedRange, [&](R_xlen_t first, R_xlen_t count) {
    double batch[kBatch];
    for (R_xlen_t b = first; b < first + count; b += kBatch) {
      const R_xlen_t size = std::min(kBatch, first + count - b);
      read_doubles(Region{x, b, size, batch});
      fill(batch, size, y + b);
    }
  });
}

// A new double vector of x's length, filled by fill, with x's names,
// dim and dimnames, as R's math functions keep them. Nothing alive here
// has a destructor, so an R error while allocating or setting attributes
// may jump straight back to R; an interrupt between ranges arrives as
// Rcpp::LongjumpException for the caller's END_RCPP, and R's jump then
// drops the protection.
template <typename Fill>
SEXP elementwise(SEXP x, Fill fill) {
  SEXP out = PROTECT(new_result_vector(REALSXP, Rf_xlength(x)));
  over_doubles(x, REAL(out), fill);
  if (ATTRIB(x) != R_NilValue) {
    // dim first: dimnames need it.
    for (SEXP attr : {R_DimSymbol, R_DimNamesSymbol, R_NamesSymbol}) {
      SEXP value = Rf_getAttrib(x, attr);
      if (value != R_NilValue) Rf_setAttrib(out, attr, value);
    }
  }
  UNPROTECT(1);
  return out;
}

}  // namespace tolmaven

#endif
