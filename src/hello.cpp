// The demonstration list offered to native callers: a call that needs no
// input and shows a client that it reaches the library (through the link
// or the registered routines), kept in the API for the clients that use it.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven/linked.h>

// list(c("foo", "bar"), c(0, 1)): unnamed, new on every call.
Rcpp::List rcpp_hello() {
  Rcpp::CharacterVector words = Rcpp::CharacterVector::create("foo", "bar");
  Rcpp::NumericVector numbers = Rcpp::NumericVector::create(0.0, 1.0);
  return Rcpp::List::create(words, numbers);
}
