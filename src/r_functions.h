// The .Call routines behind the package's exported R functions.
//
// Unlike the kernels' own routines they check their arguments themselves,
// enter no random-number scope and keep the shape of their main argument.
// A bad argument is not an error here: the routine returns the integer
// pair c(position of the argument, problem) and the R function words the
// error, so that the messages live in one place.
#ifndef TOLMAVEN_R_FUNCTIONS_H
#define TOLMAVEN_R_FUNCTIONS_H

#include <Rinternals.h>

extern "C" {

SEXP tolmaven_rcosine_checked(SEXP t, SEXP alpha, SEXP T);
SEXP tolmaven_sqrtrcosine_checked(SEXP t, SEXP alpha, SEXP T);
SEXP tolmaven_sinc_checked(SEXP x);

// The pulse itself, accurate near its singular times: the raised cosine
// where `normal` is TRUE, else the square root.
SEXP tolmaven_pulse_checked(SEXP t, SEXP alpha, SEXP sps, SEXP normal);

// The problem code of one argument for what it must be (see
// r_functions.cpp): 0 when it is fine.
SEXP tolmaven_check_argument(SEXP x, SEXP want);

}  // extern "C"

#endif
