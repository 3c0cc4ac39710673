// The argument checks of the .Call routines behind the exported R
// functions. A bad argument is not an error here: the routine returns the
// integer pair c(position of the argument, problem) and the R function
// words the error (R/checks.R), so that the messages live in one place.
// The codes of the kinds of argument and of the problems are handed to R
// once, at load (tolmaven_argument_codes).
#ifndef TOLMAVEN_ARGUMENT_CHECKS_H
#define TOLMAVEN_ARGUMENT_CHECKS_H

#ifndef R_NO_REMAP
#define R_NO_REMAP  // R's short names (length, error) would clash with C++
#endif
#include <Rinternals.h>

#include <initializer_list>
#include <utility>

namespace tolmaven {

// What an argument must be, and how it fails: code, name in R
// (R/checks.R reads both tables from tolmaven_argument_codes at load).
#define TOLMAVEN_ARGUMENT_KINDS(X)                                     \
  X(kNumericVector, 1, "numeric_vector") /* double or integer */      \
  X(kRolloff, 2, "rolloff")              /* one number from 0 to 1 */ \
  X(kCount, 3, "count")        /* one finite whole number, >= 1 */    \
  X(kNumber, 4, "number")      /* one finite number */                \
  X(kSignal, 5, "signal")      /* double, integer, logical, complex */ \
  X(kTaps, 6, "taps")          /* as kSignal, at least one element */
#define TOLMAVEN_PROBLEMS(X)                                         \
  X(kFine, 0, "fine")                                                \
  X(kType, 1, "type")                                                \
  X(kLength, 2, "length")                                            \
  X(kValue, 3, "value")                                              \
  X(kTooLong, 4, "too_long") /* a result too long for R */

#define TOLMAVEN_ENUMERATOR(name, code, r_name) name = code,
enum Want { TOLMAVEN_ARGUMENT_KINDS(TOLMAVEN_ENUMERATOR) };
enum Problem { TOLMAVEN_PROBLEMS(TOLMAVEN_ENUMERATOR) };
#undef TOLMAVEN_ENUMERATOR

// Element 0 of a plain numeric x as a double (NA stays NA). The _ELT
// accessors read a compact sequence without expanding it.
double first_value(SEXP x);

// The Problem with x as an argument of the kind `want`.
int problem_with(SEXP x, int want);

// c(position, problem) for the R function to word. Only plain values are
// alive here, so an allocation failure may jump straight back to R.
SEXP bad_argument(int position, int problem);

// The first of the arguments that fails what it must be, or NULL.
SEXP first_bad(std::initializer_list<std::pair<SEXP, int>> args);

}  // namespace tolmaven

#endif
