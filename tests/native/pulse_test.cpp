// A pulse kernel, rcosine, called as a C++ client calls it.
#include <string>

#include "r_vectors.h"

namespace {

TEST(Rcosine, IsOneAtZeroAndZeroAtTheNonzeroMultiplesOfThePeriod) {
  // At t = 4, u = 1 and 2 alpha u = 1, so the formula itself would be 0 / 0 there. The comparison
  // is of bits, so the tiny residue of a rounded sin(pi u), or a -0, would fail.
  Rcpp::NumericVector y =
      rcosine(doubles({0, 4, -8, 12, 400}), doubles({0.5}), doubles({4}));
  EXPECT_TRUE(same_bits(y, {1, 0, 0, 0, 0}));
}

TEST(Rcosine, MatchesTheFormulaBetweenZeroCrossings) {
  // sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2), u = t / T, to 10 digits.
  struct Sample {
    double t, alpha, T, value;
  };
  // For t = 2, alpha = 0.5, T = 4: u = 0.5, and 0.63662 * 0.70711 / 0.75 = 0.60021.
  const Sample samples[] = {
      {1, 0.5, 4, 0.8872360718},  {-1, 0.5, 4, 0.8872360718},
      {2, 0.5, 4, 0.6002108774},  {3, 0.5, 4, 0.2625037243},
      {-2.5, 0.5, 4, 0.4289827129}, {1, 0.25, 8, 0.9736060455},
      {2, 0.25, 8, 0.8970331333}};
  for (const Sample& s : samples) {
    SCOPED_TRACE("t = " + std::to_string(s.t) + ", alpha = " +
                 std::to_string(s.alpha) + ", T = " + std::to_string(s.T));
    Rcpp::NumericVector y =
        rcosine(doubles({s.t}), doubles({s.alpha}), doubles({s.T}));
    ASSERT_EQ(y.size(), 1);
    // Half a unit in the tenth decimal, the most that rounding the table can add.
    EXPECT_NEAR(y[0], s.value, 5e-11);
  }
}

TEST(Rcosine, RejectedParametersGiveTheSingleZero) {
  struct Parameters {
    std::vector<double> alpha, T;
  };
  const Parameters rejected[] = {
      {{1.5}, {4}}, {{-0.25}, {4}},       {{0.5}, {0}},
      {{0.5}, {-4}}, {{0.5, 0.5}, {4}}, {{0.5}, {}}};
  for (const Parameters& p : rejected) {
    SCOPED_TRACE(::testing::PrintToString(p.alpha) + " " +
                 ::testing::PrintToString(p.T));
    // Three times go in, so a zero for each would fail on length.
    EXPECT_TRUE(same_bits(
        rcosine(doubles({0, 1, 2}), doubles(p.alpha), doubles(p.T)), {0.0}));
  }
}

}  // namespace
