// The .Call routines of SigMF samples, over the codec of
// core/sample_formats.h: a data file's raw bytes into R's numbers and back
// (read_sigmf(), write_sigmf()). Every allocation through R runs under the
// unwind protection (r_safe.h).
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <Rcpp.h>

#include "call_routines.h"
#include "core/sample_formats.h"
#include "r_safe.h"

namespace {

tolmaven::samples::Format format_of(SEXP kind, SEXP size, SEXP big) {
  return tolmaven::samples::Format{Rf_asInteger(kind), Rf_asInteger(size),
                                   Rf_asLogical(big) == TRUE};
}

}  // namespace

// The raw bytes of n samples of `channels` channels as a double vector, or
// a complex one where `complex`, channel after channel (a matrix's
// columns).
extern "C" SEXP tolmaven_decode_samples(SEXP bytes, SEXP kind, SEXP size,
                                        SEXP big, SEXP complex, SEXP channels) {
  BEGIN_RCPP
  const tolmaven::samples::Format f = format_of(kind, size, big);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const R_xlen_t ch = Rf_asInteger(channels);
  tolmaven::materialized(bytes);
  const R_xlen_t n = Rf_xlength(bytes) / (f.size * parts * ch);
  Rcpp::Shield<SEXP> out(tolmaven::allocated(parts == 2 ? CPLXSXP : REALSXP, n * ch));
  if (!tolmaven::samples::decode(f, RAW(bytes), n, ch, parts,
                                 parts == 2 ? reinterpret_cast<double*>(COMPLEX(out))
                                            : REAL(out))) {
    Rcpp::stop("samples: no such type");
  }
  return out;
  END_RCPP
}

// The samples of x (a double or complex vector, or a matrix of one column
// per channel) as raw bytes, complex parts written where `complex`. For a
// value that the type cannot hold: c(its index in x from 1, 1 for the
// imaginary part) instead.
extern "C" SEXP tolmaven_encode_samples(SEXP x, SEXP kind, SEXP size, SEXP big,
                                        SEXP complex) {
  BEGIN_RCPP
  const tolmaven::samples::Format f = format_of(kind, size, big);
  const R_xlen_t parts = Rf_asLogical(complex) == TRUE ? 2 : 1;
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const R_xlen_t ch = Rf_isMatrix(x) ? Rf_ncols(x) : 1;
  const R_xlen_t n = Rf_isMatrix(x) ? Rf_nrows(x) : Rf_xlength(x);
  SEXP values = tolmaven::materialized(x);
  const double* v = x_complex ? reinterpret_cast<const double*>(COMPLEX(values))
                              : REAL(values);
  Rcpp::Shield<SEXP> out(tolmaven::allocated(RAWSXP, n * ch * parts * f.size));
  std::size_t bad_part = 0;
  const std::size_t bad = tolmaven::samples::encode(f, v, x_complex, n, ch, parts,
                                                    RAW(out), bad_part);
  if (bad < static_cast<std::size_t>(n * ch)) {
    Rcpp::NumericVector where = tolmaven::unfilled(2);
    where[0] = static_cast<double>(bad + 1);
    where[1] = static_cast<double>(bad_part);
    return where;
  }
  return out;
  END_RCPP
}
