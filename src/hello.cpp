// The demonstration list offered to native callers: a call that needs no
// input and shows a client that it reaches the library (through the link
// or the registered routines), kept in the API for the clients that use it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

namespace {

// The list, for Rcpp::unwindProtect: each allocation may raise an R error,
// which must reach a native caller as Rcpp::LongjumpException.
SEXP hello_list(void*) {
  SEXP words = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(words, 0, Rf_mkChar("foo"));
  SET_STRING_ELT(words, 1, Rf_mkChar("bar"));
  SEXP numbers = PROTECT(Rf_allocVector(REALSXP, 2));
  REAL(numbers)[0] = 0.0;
  REAL(numbers)[1] = 1.0;
  SEXP list = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(list, 0, words);
  SET_VECTOR_ELT(list, 1, numbers);
  UNPROTECT(3);
  return list;
}

}  // namespace

// list(c("foo", "bar"), c(0, 1)): unnamed, new on every call.
Rcpp::List rcpp_hello() {
  return Rcpp::List(Rcpp::unwindProtect(hello_list, nullptr));
}
