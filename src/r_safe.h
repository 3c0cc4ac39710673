// Calls into R that may raise an R error, made safe for the C++ stack.
//
// An R error is a longjmp: it would skip the destructors of the handles and
// of the random-number scope that the caller holds, leaving objects
// protected forever and Rcpp's scope counter off. Run under Rcpp's unwind
// protection instead, the error becomes Rcpp::LongjumpException; END_RCPP
// resumes R's error once the C++ stack has been unwound.
#ifndef TOLMAVEN_R_SAFE_H
#define TOLMAVEN_R_SAFE_H

#include <Rcpp.h>
#include <algorithm>

namespace tolmaven {

namespace detail {
inline SEXP alloc_real(void* n) {
  return Rf_allocVector(REALSXP, *static_cast<R_xlen_t*>(n));
}
inline SEXP coerce_real(void* x) {
  return Rf_coerceVector(static_cast<SEXP>(x), REALSXP);
}
}  // namespace detail

// A new double vector of n elements whose values are left unset, for a
// result the caller writes in full: filling it first would only cost one
// more pass over memory.
inline Rcpp::NumericVector unfilled(R_xlen_t n) {
  return Rcpp::NumericVector(Rcpp::unwindProtect(detail::alloc_real, &n));
}

// A new double vector of n elements, every element +0.0.
inline Rcpp::NumericVector zeros(R_xlen_t n) {
  Rcpp::NumericVector v = unfilled(n);
  std::fill(v.begin(), v.end(), 0.0);
  return v;
}

// R's own coercion of x to a new double vector (with R's warnings).
inline Rcpp::NumericVector coerced_to_real(SEXP x) {
  return Rcpp::NumericVector(Rcpp::unwindProtect(detail::coerce_real, x));
}

}  // namespace tolmaven

#endif
