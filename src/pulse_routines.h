// The taps of a pulse-shaping design as an R vector, shared by R's
// pulse_taps() (pulse_routines.cpp) and the C++ API's (rcpp_api.cpp).
#ifndef TOLMAVEN_PULSE_ROUTINES_H
#define TOLMAVEN_PULSE_ROUTINES_H

#ifndef R_NO_REMAP
#define R_NO_REMAP  // R's short names (length, error) would clash with C++
#endif
#include <Rinternals.h>

namespace tolmaven {

// The design's taps as a new double vector, unprotected, computed in
// ranges with a check for an interrupt between them; or R_NilValue with
// outcome set to the core's TapsOutcome.
SEXP design_taps(double alpha, int span, int sps, int shape, int scale,
                 double offset, int& outcome);

}  // namespace tolmaven

#endif
