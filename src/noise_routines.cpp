// The .Call routine of add_noise(): the signal x (double or complex) plus
// sd times the standard normal draws z that R drew, with x's attributes.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <Rinternals.h>

#include "core/noise_addition.h"

extern "C" SEXP tolmaven_add_noise(SEXP x, SEXP z, SEXP sd) {
  const bool is_complex = TYPEOF(x) == CPLXSXP;
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(TYPEOF(x), n));
  DUPLICATE_ATTRIB(out, x);
  if (is_complex) {
    tolmaven::noise::add_scaled(reinterpret_cast<const double*>(COMPLEX(x)), n, true,
                                REAL(z), Rf_asReal(sd),
                                reinterpret_cast<double*>(COMPLEX(out)));
  } else {
    tolmaven::noise::add_scaled(REAL(x), n, false, REAL(z), Rf_asReal(sd), REAL(out));
  }
  UNPROTECT(1);
  return out;
}
