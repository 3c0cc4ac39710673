// The .Call routines of the kernels, and the registration of every routine
// with R: the .Call routines (call_routines.h lists them all) and the
// routines offered to other packages' C++ code (tolmaven/routines.h).
//
// Every kernel routine runs the same frame: a result handle, Rcpp's
// random-number scope, the arguments converted to double vectors last one
// first, one kernel call. Callers of these routines rely on that frame as
// it is: the scope saves R's random-number state on the way out, as every
// Rcpp-attributes routine does. BEGIN_RCPP/END_RCPP turn a C++ exception
// into an R error once the handles are released and the scope has been
// left.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>
#include <tolmaven/routines.h>

#include <R_ext/Rdynload.h>

#include "call_routines.h"
#include "registered_routines.h"
#include "core/fft_filter.h"
#include "core/kernels.h"
#include "core/loop_states.h"
#include "core/pulse_design.h"
#include "core/stream_filter.h"
#include "rcpp_api.h"
#include "r_safe.h"

namespace {

// Double vectors pass as they are, without a copy; logical, integer,
// complex and raw vectors go through R's coercion (and its warnings); every
// other type is refused. Length and attributes are not looked at.
Rcpp::NumericVector as_numeric(SEXP x) {
  switch (TYPEOF(x)) {
    case REALSXP:
      return Rcpp::NumericVector(tolmaven::materialized(x));
    case LGLSXP:
    case INTSXP:
    case CPLXSXP:
    case RAWSXP:
      return tolmaven::coerced_to_real(x);
    default:
      throw Rcpp::not_compatible("not compatible with requested type");
  }
}

using PulseFunction = Rcpp::NumericVector (*)(Rcpp::NumericVector,
                                            Rcpp::NumericVector,
                                            Rcpp::NumericVector);
using VectorFunction = Rcpp::NumericVector (*)(Rcpp::NumericVector);

SEXP call_pulse(PulseFunction pulse, SEXP t, SEXP alpha, SEXP T) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rng_scope;
  Rcpp::NumericVector T_vec = as_numeric(T);
  Rcpp::NumericVector alpha_vec = as_numeric(alpha);
  Rcpp::NumericVector t_vec = as_numeric(t);
  result = pulse(t_vec, alpha_vec, T_vec);
  return result;
  END_RCPP
}

SEXP call_vector(VectorFunction function, SEXP x) {
  BEGIN_RCPP
  Rcpp::RObject result;
  Rcpp::RNGScope rng_scope;
  Rcpp::NumericVector x_vec = as_numeric(x);
  result = function(x_vec);
  return result;
  END_RCPP
}

}  // namespace

extern "C" {

attribute_visible SEXP tolmaven_rcosine(SEXP t, SEXP alpha, SEXP T) {
  return call_pulse(rcosine, t, alpha, T);
}

attribute_visible SEXP tolmaven_sqrtrcosine(SEXP t, SEXP alpha, SEXP T) {
  return call_pulse(sqrtrcosine, t, alpha, T);
}

attribute_visible SEXP tolmaven_sinc(SEXP x) {
  return call_vector(sinc, x);
}

// R checks the argument count of every .Call against this table.
#define TOLMAVEN_CALL_ENTRY(name, args) {#name, (DL_FUNC) &name, args},
static const R_CallMethodDef call_entries[] = {
    TOLMAVEN_CALL_ROUTINES(TOLMAVEN_CALL_ENTRY) {NULL, NULL, 0}};
#undef TOLMAVEN_CALL_ENTRY

// The routines for other packages, fetched with R_GetCCallable("tolmaven",
// name): those of <tolmaven/routines.h>, the casts checking each against
// the type that header gives it; and, under their old names and types, the
// functions on Rcpp vectors that packages built against tolmaven 0.2.0's
// header fetch.
static void register_callables() {
  namespace routine = tolmaven::routine;
  const struct {
    const char* name;
    DL_FUNC routine;
  } callables[] = {
#define TOLMAVEN_CALLABLE(name, type, implementation) \
  {#name, (DL_FUNC) static_cast<routine::type>(&implementation)},
      TOLMAVEN_ROUTINES(TOLMAVEN_CALLABLE)
#undef TOLMAVEN_CALLABLE
      {"rcosine", (DL_FUNC) static_cast<PulseFunction>(&rcosine)},
      {"sqrtrcosine", (DL_FUNC) static_cast<PulseFunction>(&sqrtrcosine)},
      {"sinc", (DL_FUNC) static_cast<VectorFunction>(&sinc)},
      {"conv", (DL_FUNC) &conv},
      {"rcpp_hello", (DL_FUNC) &rcpp_hello},
      {"upfirdn", (DL_FUNC) &tolmaven::rcpp_api::upfirdn},
  };
  for (const auto& c : callables) {
    R_RegisterCCallable("tolmaven", c.name, c.routine);
  }
}

attribute_visible void R_init_tolmaven(DllInfo* dll) {
  R_registerRoutines(dll, NULL, call_entries, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  register_callables();
}

}  // extern "C"
