// conv and sinc, called as a C++ client calls them.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "r_vectors.h"

namespace {

const double inf = std::numeric_limits<double>::infinity();

// The definition of the full convolution, term by term: element i sums
// h[j] * x[i - j] from +0 over every j in ascending order, skipping the j
// for which x[i - j] does not exist. Takes x and h not both empty.
std::vector<double> convolution(const std::vector<double>& x,
                                const std::vector<double>& h) {
  const std::size_t n = x.size();
  const std::size_t m = h.size();
  std::vector<double> y(n + m - 1);
  for (std::size_t i = 0; i < y.size(); ++i) {
    double sum = 0.0;
    for (std::size_t j = 0; j < m && j <= i; ++j) {
      if (i - j < n) sum += h[j] * x[i - j];
    }
    y[i] = sum;
  }
  return y;
}

struct ConvCase {
  std::string name;
  std::vector<double> x;
  std::vector<double> h;
  std::vector<double> expected;
};

class ConvValues : public testing::TestWithParam<ConvCase> {};

TEST_P(ConvValues, GivesTheExpectedBits) {
  const ConvCase& c = GetParam();
  EXPECT_TRUE(same_bits(conv(doubles(c.x), doubles(c.h)), c.expected));
}

// With one input empty, every element of the result is an empty sum, +0.
INSTANTIATE_TEST_SUITE_P(
    Conv, ConvValues,
    testing::Values(
        ConvCase{"ShortPair", {1, 2, 3}, {1, 1}, {1, 3, 5, 3}},
        ConvCase{"SingleElements", {3}, {-2.5}, {-7.5}},
        ConvCase{"SingleXScalesH", {2}, {1, -3, 0.5}, {2, -6, 1}},
        ConvCase{"SingleHScalesX", {1, -3, 0.5}, {-2}, {-2, 6, -1}},
        ConvCase{"EmptyXLongH", {}, {1, 2, 3}, {0.0, 0.0}},
        ConvCase{"EmptyXSingleH", {}, {5}, {}},
        ConvCase{"LongXEmptyH", {4, 5, 6, 7}, {}, {0.0, 0.0, 0.0}},
        ConvCase{"SingleXEmptyH", {4}, {}, {}},
        ConvCase{"BothEmpty", {}, {}, {}},
        // The sum starts from +0, and +0 + -0 is +0.
        ConvCase{"NegativeZeroProduct", {-0.0}, {1.0}, {0.0}}),
    [](const testing::TestParamInfo<ConvCase>& info) { return info.param.name; });

TEST(Conv, InfinityTimesZeroSpoilsOnlyTheElementWhereTheyMeet) {
  Rcpp::NumericVector y = conv(doubles({inf, 0}), doubles({0, 1}));
  ASSERT_EQ(y.size(), 3);
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_EQ(bits_of(y[1]), bits_of(inf));
  EXPECT_EQ(bits_of(y[2]), bits_of(0.0));
}

TEST(Conv, ResultCarriesNoAttributesOfItsInputs) {
  Rcpp::NumericVector x = doubles({1, 2, 3});
  x.attr("names") = Rcpp::CharacterVector::create("a", "b", "c");
  Rcpp::NumericVector h = doubles({1, 1});
  h.attr("dim") = Rcpp::IntegerVector::create(2, 1);
  Rcpp::NumericVector y = conv(x, h);
  EXPECT_EQ(ATTRIB(y), R_NilValue);
  EXPECT_TRUE(same_bits(y, {1, 3, 5, 3}));
}

struct Shape {
  int n;  // length of x
  int m;  // length of h
};

// Doubles of both signs spread over twelve orders of magnitude, so that
// summing in any other order than the defined one changes the rounding.
std::vector<double> random_doubles(int length, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 20);
  std::vector<double> v(length);
  for (double& e : v) e = std::ldexp(mantissa(rng), exponent(rng));
  return v;
}

class ConvShapes : public testing::TestWithParam<Shape> {};

TEST_P(ConvShapes, MatchesTheDefinitionBitForBitAndLeavesInputsAlone) {
  const Shape shape = GetParam();
  std::mt19937_64 rng(1000003u * shape.n + shape.m);
  const std::vector<double> x_values = random_doubles(shape.n, rng);
  const std::vector<double> h_values = random_doubles(shape.m, rng);
  Rcpp::NumericVector x = doubles(x_values);
  Rcpp::NumericVector h = doubles(h_values);

  EXPECT_TRUE(same_bits(conv(x, h), convolution(x_values, h_values)));
  EXPECT_TRUE(same_bits(x, x_values));
  EXPECT_TRUE(same_bits(h, h_values));
}

INSTANTIATE_TEST_SUITE_P(
    Conv, ConvShapes,
    testing::Values(Shape{1, 1}, Shape{1, 2}, Shape{2, 1}, Shape{2, 2},
                    Shape{3, 7}, Shape{7, 3}, Shape{5, 5}, Shape{1, 40},
                    Shape{40, 1}, Shape{64, 200}, Shape{200, 64},
                    Shape{1000, 1000}),
    [](const testing::TestParamInfo<Shape>& info) {
      return "x" + std::to_string(info.param.n) + "_h" +
             std::to_string(info.param.m);
    });

// conv computes blocks of 32 consecutive outputs together and adds the
// terms that not every output of a block has one at a time. These shapes
// reach each way a block can fall: results shorter than one block or just
// around one or two blocks (a partial block left at the end), blocks whose
// outputs share no term at all, blocks cut by the start of the convolution
// (m - 1 > first output), by its end (last output > n - 1) or by both, for
// m < n, m = n and m > n.
INSTANTIATE_TEST_SUITE_P(
    ConvBlocks, ConvShapes,
    testing::Values(Shape{16, 16}, Shape{1, 32}, Shape{32, 1}, Shape{16, 17},
                    Shape{17, 17}, Shape{20, 20}, Shape{32, 32}, Shape{32, 33},
                    Shape{33, 33}, Shape{40, 40}, Shape{64, 64}, Shape{65, 65},
                    Shape{100, 10}, Shape{10, 100}, Shape{33, 200},
                    Shape{200, 33}, Shape{97, 31}, Shape{31, 97},
                    // Outputs with every tap (the constants of
                    // src/core/fir_*.h, for 4 lanes): up to register_taps
                    // (128; 32 real ones on 8 lanes) taps from registers,
                    // more by panels of up to
                    // kLanes * kSpan (1008) outputs, kGroup (2) taps per
                    // loaded row and an odd one alone, kTapPass (256) taps
                    // per pass; near the ends, panels of kLanes *
                    // kEdgeSpan (144) outputs when they share at least
                    // kPanelTerms (256) terms.
                    Shape{1100, 7}, Shape{1100, 8}, Shape{1100, 32},
                    Shape{1100, 33}, Shape{1100, 128},
                    Shape{1100, 129}, Shape{3000, 257},
                    Shape{600, 600}, Shape{700, 1301}, Shape{2000, 530}),
    [](const testing::TestParamInfo<Shape>& info) {
      return "x" + std::to_string(info.param.n) + "_h" +
             std::to_string(info.param.m);
    });

// Infinities and NaN at both ends of both inputs, next to zeros: any term
// outside an output's own range, an out-of-range x[i - j] taken as 0 say,
// would turn an infinity into a NaN that the definition does not have.
// Every NaN here is the one the hardware makes for Inf * 0, so that all
// NaNs that meet in a sum carry the same bits, whichever comes first.
class ConvSpecialEnds : public testing::TestWithParam<Shape> {};

TEST_P(ConvSpecialEnds, MatchesTheDefinitionBitForBit) {
  const Shape shape = GetParam();
  volatile double zero = 0.0;
  const double nan = inf * zero;
  std::mt19937_64 rng(7919u * shape.n + shape.m);
  std::vector<double> x = random_doubles(shape.n, rng);
  std::vector<double> h = random_doubles(shape.m, rng);
  x.front() = inf;
  x.back() = nan;
  h.front() = -inf;
  h.back() = inf;
  if (shape.n > 3) x[1] = x[shape.n - 2] = 0.0;
  if (shape.m > 3) h[1] = h[shape.m - 2] = 0.0;

  EXPECT_TRUE(same_bits(conv(doubles(x), doubles(h)), convolution(x, h)));
}

INSTANTIATE_TEST_SUITE_P(
    Conv, ConvSpecialEnds,
    testing::Values(Shape{2, 2}, Shape{5, 40}, Shape{40, 5}, Shape{40, 40},
                    Shape{33, 65}, Shape{65, 33}, Shape{300, 64},
                    Shape{64, 300}),
    [](const testing::TestParamInfo<Shape>& info) {
      return "x" + std::to_string(info.param.n) + "_h" +
             std::to_string(info.param.m);
    });

TEST(Sinc, IsExactlyOneAtBothZerosAndAtSubnormals) {
  const double smallest = std::numeric_limits<double>::denorm_min();
  EXPECT_TRUE(same_bits(sinc(doubles({0.0, -0.0, smallest, -3 * smallest})),
                        {1, 1, 1, 1}));
}

}  // namespace
