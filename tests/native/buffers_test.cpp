// The buffer functions from C++ that uses no Rcpp: <tolmaven/buffers.h>
// alone, then RcppArmadillo (which refuses to come after Rcpp) where it is
// installed. No other header of this program's is included here.
#include <tolmaven/buffers.h>

#if __has_include(<RcppArmadillo.h>)
#include <RcppArmadillo.h>
#endif

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST(BuffersHeader, NeedsNoRcppAndGivesTheKernelsValues) {
  tolmaven::connect();
  const std::vector<double> x = {0.0, 1.5, -2.0};
  std::vector<double> y(3);
  tolmaven::sinc(x.data(), x.size(), y.data());
  const std::vector<double> expected = {1.0, std::sin(1.5) / 1.5,
                                        std::sin(-2.0) / -2.0};
  EXPECT_EQ(std::memcmp(y.data(), expected.data(), sizeof(double) * 3), 0);
  EXPECT_FALSE(tolmaven::rcosine(x.data(), x.size(), 1.5, 8, y.data()));
}

// The length rules are the kernels' own: the sizes upfirdn() refuses are
// refused here too.
TEST(BuffersHeader, UpfirdnLengthIsTheKernelsRule) {
  EXPECT_EQ(tolmaven::upfirdn_length(3, 3, 2, 1), 7u);
  EXPECT_EQ(tolmaven::upfirdn_length(10, 3, 1, 2), 6u);
  EXPECT_EQ(tolmaven::upfirdn_length(0, 5, 3, 2), 0u);
  EXPECT_EQ(tolmaven::upfirdn_length(3, 1, std::size_t(1) << 51, 1), std::size_t(-1));
  EXPECT_EQ(tolmaven::conv_length(4, 3), 6u);
  EXPECT_EQ(tolmaven::conv_length(0, 0), 0u);
}

}  // namespace
