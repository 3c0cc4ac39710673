// Calls into R that may raise an R error, made safe for the C++ stack.
//
// An R error (an interrupt and a time limit included) is a longjmp: it
// would skip the destructors of the handles and of the random-number scope
// that the caller holds, leaving objects protected forever and Rcpp's scope
// counter off. Run under Rcpp's unwind protection instead, the jump becomes
// Rcpp::LongjumpException; END_RCPP resumes it once the C++ stack has been
// unwound, so R sees its own error or interrupt.
#ifndef TOLMAVEN_R_SAFE_H
#define TOLMAVEN_R_SAFE_H

#include <Rcpp.h>

#include <algorithm>

#include "core/page_advice.h"

namespace tolmaven {

// A new vector of n elements for a result, its values unset; on a large
// one of doubles, complex numbers or bytes, its pages are advised before
// anything writes it (core/page_advice.h). The allocation may raise an R
// error: call it under the unwind protection, or where nothing alive has
// a destructor.
inline SEXP new_result_vector(SEXPTYPE type, R_xlen_t n) {
  SEXP v = Rf_allocVector(type, n);
  const std::size_t element = type == CPLXSXP   ? sizeof(Rcomplex)
                              : type == REALSXP ? sizeof(double)
                              : type == RAWSXP  ? 1
                                                : 0;
  if (element > 0) {
    core::advise_result_pages(DATAPTR(v), static_cast<std::size_t>(n) * element);
  }
  return v;
}

namespace detail {
struct VectorRequest {
  SEXPTYPE type;
  R_xlen_t n;
};
inline SEXP alloc_vector(void* request) {
  const VectorRequest& r = *static_cast<VectorRequest*>(request);
  return new_result_vector(r.type, r.n);
}
inline SEXP coerce_real(void* x) {
  return Rf_coerceVector(static_cast<SEXP>(x), REALSXP);
}
inline SEXP data_pointer(void* x) {
  DATAPTR(static_cast<SEXP>(x));
  return R_NilValue;
}
inline SEXP check_interrupt(void*) {
  R_CheckUserInterrupt();
  return R_NilValue;
}
inline SEXP call_function(void* f) {
  SEXP call = PROTECT(Rf_lang1(static_cast<SEXP>(f)));
  Rf_eval(call, R_GlobalEnv);
  UNPROTECT(1);
  return R_NilValue;
}
}  // namespace detail

// A new vector of the given type and n elements, unprotected, whose values
// are left unset: the caller protects it at once and writes it in full.
inline SEXP allocated(SEXPTYPE type, R_xlen_t n) {
  detail::VectorRequest request{type, n};
  return Rcpp::unwindProtect(detail::alloc_vector, &request);
}

// A new double vector of n elements whose values are left unset, for a
// result the caller writes in full: filling it first would only cost one
// more pass over memory.
inline Rcpp::NumericVector unfilled(R_xlen_t n) {
  return Rcpp::NumericVector(allocated(REALSXP, n));
}

// A new double vector of n elements, every element +0.0.
inline Rcpp::NumericVector zeros(R_xlen_t n) {
  Rcpp::NumericVector v = unfilled(n);
  std::fill(v.begin(), v.end(), 0.0);
  return v;
}

// x with its elements in memory. An ALTREP vector (a compact sequence such
// as 1:n, say) may allocate them on first access, which must not fail
// outside the unwind protection; others are returned as they are.
inline SEXP materialized(SEXP x) {
  if (ALTREP(x)) Rcpp::unwindProtect(detail::data_pointer, x);
  return x;
}

// R's own coercion of x to a new double vector (with R's warnings).
inline Rcpp::NumericVector coerced_to_real(SEXP x) {
  SEXP real = Rcpp::unwindProtect(detail::coerce_real, x);
  return Rcpp::NumericVector(materialized(real));
}

// Calls the R function f without arguments, for its effect (a progress
// report, say).
inline void call_function(SEXP f) {
  Rcpp::unwindProtect(detail::call_function, f);
}

// Lets R act on a pending user interrupt or an expired time limit.
inline void check_interrupt() {
  Rcpp::unwindProtect(detail::check_interrupt, nullptr);
}

// The work between two checks for an interrupt, about a millisecond each:
// samples of a pulse (the C++ API's functions), elements of sinc, elements
// of the exported R functions' element-wise routines, and multiply-adds of
// conv and upfirdn.
constexpr R_xlen_t kPulseRange = 65536;
constexpr R_xlen_t kSincRange = 131072;
constexpr R_xlen_t kCheckedRange = 65536;
constexpr R_xlen_t kConvWork = R_xlen_t(1) << 24;
// The same for upfirdn's FFT path: full-rate outputs times log2 of the
// transforms' block length.
constexpr double kFftWork = 1 << 20;

// work(first, count) over 0 .. n - 1 in ranges of `range` items, letting R
// check for an interrupt between ranges: so a long call stops soon after
// the user asks, and a short one never pays for the check.
template <typename Work>
void in_ranges(R_xlen_t n, R_xlen_t range, Work work) {
  for (R_xlen_t first = 0; first < n; first += range) {
    if (first > 0) check_interrupt();
    work(first, std::min(range, n - first));
  }
}

}  // namespace tolmaven

#endif
