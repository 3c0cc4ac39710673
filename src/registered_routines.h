// The routines on R vectors that tolmaven registers for other packages
// (inst/include/tolmaven/routines.h lists them): C types across the
// library boundary, around the functions on Rcpp vectors.
#ifndef TOLMAVEN_REGISTERED_ROUTINES_H
#define TOLMAVEN_REGISTERED_ROUTINES_H

#include <Rinternals.h>

namespace tolmaven {
namespace registered {

// Double vectors in, a new vector out. A call the function refuses (an
// exception) returns its message as a character vector; an R error is
// raised as R raised it, once the C++ stack here has been unwound.
SEXP rcosine(SEXP t, SEXP alpha, SEXP T);
SEXP sqrtrcosine(SEXP t, SEXP alpha, SEXP T);
SEXP sinc(SEXP x);
SEXP conv(SEXP x, SEXP h);
SEXP upfirdn(SEXP x, SEXP h, int up, int down);
SEXP demonstration_list(void);

// The design functions and complex upfirdn, as the Rcpp API's.
SEXP pulse(SEXP t, double alpha, double sps, int shape);
SEXP pulse_taps(double alpha, int span, int sps, int shape, int scale,
                double offset);
SEXP upfirdn_complex(SEXP x, SEXP h, int up, int down);

// conv and upfirdn by the method of the code `method` (0 direct, 1 FFT,
// 2 whichever is expected to be faster).
SEXP conv_by(SEXP x, SEXP h, int method);
SEXP upfirdn_by(SEXP x, SEXP h, int up, int down, int method);

}  // namespace registered
}  // namespace tolmaven

#endif
