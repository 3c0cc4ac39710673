// With <tolmaven.h> alone, `using namespace tolmaven;` leaves no call
// ambiguous: the functions tolmaven's library exports at global scope are
// declared only by <tolmaven/linked.h>.
#include <tolmaven.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tolmaven;

TEST(NamespaceTolmaven, CallsNeedNoQualification) {
  Rcpp::NumericVector x = Rcpp::NumericVector::create(0.0, 2.0);
  Rcpp::NumericVector y = sinc(x);
  EXPECT_EQ(y[0], 1.0);
  std::vector<double> out(2);
  sinc(x.begin(), 2, out.data());
  EXPECT_EQ(out[1], y[1]);
  EXPECT_EQ(conv(x, x).size(), 3);
}

// A call the library refuses reaches the caller as Rcpp::exception, with
// the library's message.
TEST(NamespaceTolmaven, RefusedCallsThrowRcppExceptions) {
  Rcpp::NumericVector x = Rcpp::NumericVector::create(1.0, 2.0);
  try {
    upfirdn(x, Rcpp::NumericVector(0), 1, 1);
    FAIL() << "no exception";
  } catch (const Rcpp::exception& e) {
    EXPECT_STREQ(e.what(), "upfirdn: `h` must have at least one tap");
  }
}

}  // namespace
