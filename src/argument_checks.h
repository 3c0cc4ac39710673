// The argument checks of the .Call routines behind the exported R
// functions. A bad argument is not an error here: the routine returns the
// integer pair c(position of the argument, problem) and the R function
// words the error (R/checks.R), so that the messages live in one place.
// The kinds of argument (core::ArgumentKind) and the problems
// (core::Problem) are codes of core/codes.h, which R reads at load.
#ifndef TOLMAVEN_ARGUMENT_CHECKS_H
#define TOLMAVEN_ARGUMENT_CHECKS_H

#ifndef R_NO_REMAP
#define R_NO_REMAP  // R's short names (length, error) would clash with C++
#endif
#include <Rinternals.h>

#include <initializer_list>
#include <utility>

#include "core/codes.h"

namespace tolmaven {

// Element 0 of a plain numeric x as a double (NA stays NA). The _ELT
// accessors read a compact sequence without expanding it.
double first_value(SEXP x);

// The core::Problem with x as an argument of the core::ArgumentKind `want`.
int problem_with(SEXP x, int want);

// c(position, problem) for the R function to word. Only plain values are
// alive here, so an allocation failure may jump straight back to R.
SEXP bad_argument(int position, int problem);

// c(position, core::kTooLong, limit) with the attribute `value`, for a
// result that would pass the core::LengthLimit `limit` by that value.
SEXP too_long(int position, int limit, double value);

// The first of the arguments that fails what it must be, or NULL.
SEXP first_bad(std::initializer_list<std::pair<SEXP, int>> args);

}  // namespace tolmaven

#endif
