// rcpp_hello, called as a C++ client calls it.
#include <cstring>

#include "r_vectors.h"

namespace {

// list(c("foo", "bar"), c(0, 1)) with no attributes anywhere: no names on
// the list, the numbers doubles rather than integers.
testing::AssertionResult is_hello_list(SEXP list) {
  if (TYPEOF(list) != VECSXP || Rf_xlength(list) != 2) {
    return testing::AssertionFailure() << "not a list of two elements";
  }
  SEXP words = VECTOR_ELT(list, 0);
  SEXP numbers = VECTOR_ELT(list, 1);
  if (ATTRIB(list) != R_NilValue || ATTRIB(words) != R_NilValue ||
      ATTRIB(numbers) != R_NilValue) {
    return testing::AssertionFailure() << "has attributes";
  }
  if (TYPEOF(words) != STRSXP || Rf_xlength(words) != 2 ||
      std::strcmp(CHAR(STRING_ELT(words, 0)), "foo") != 0 ||
      std::strcmp(CHAR(STRING_ELT(words, 1)), "bar") != 0) {
    return testing::AssertionFailure() << "first element is not c(\"foo\", \"bar\")";
  }
  if (TYPEOF(numbers) != REALSXP) {
    return testing::AssertionFailure() << "second element is not a double vector";
  }
  return same_bits(Rcpp::NumericVector(numbers), {0.0, 1.0});
}

TEST(RcppHello, IsTheFixedUnnamedPair) {
  Rcpp::List list = rcpp_hello();
  // The handle alone must keep the list and its elements alive.
  R_gc();
  EXPECT_EQ(Rf_getAttrib(list, R_NamesSymbol), R_NilValue);
  EXPECT_TRUE(is_hello_list(list));
}

TEST(RcppHello, EveryCallBuildsANewList) {
  Rcpp::List first = rcpp_hello();
  Rcpp::List second = rcpp_hello();
  SET_STRING_ELT(VECTOR_ELT(first, 0), 0, Rf_mkChar("changed"));
  REAL(VECTOR_ELT(first, 1))[1] = 42.0;
  SET_VECTOR_ELT(first, 0, R_NilValue);
  EXPECT_TRUE(is_hello_list(second));
}

}  // namespace
