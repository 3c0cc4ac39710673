// The buffer functions at the edges of their contract (tolmaven.h):
// in-place calls, ranges past the end of the result, huge first and up,
// and upfirdn_length() near the limits of std::size_t.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "r_vectors.h"

namespace {

constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

// Times at the pulses' rules: zero, the zeros at whole periods, the
// singular times of both pulses for alpha = 0.35 and T = 8, NaN.
std::vector<double> rule_times() {
  std::vector<double> t = {0.0, -0.0, 8, -8, 16, 8 / 0.7, -8 / 0.7, 8 / 1.4,
                           -8 / 1.4, 1e-300, std::nan("")};
  for (int i = 0; i < 600; ++i) t.push_back(-30 + i * 0.1);
  t.push_back(0.0);
  return t;
}

TEST(BufferEdges, ElementwiseFunctionsGiveTheSameBitsInPlace) {
  const std::vector<double> t = rule_times();
  const std::size_t n = t.size();
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<double> apart(n), in_place = t;
    switch (kind) {
      case 0:
        ASSERT_TRUE(tolmaven::rcosine(t.data(), n, 0.35, 8, apart.data()));
        ASSERT_TRUE(tolmaven::rcosine(in_place.data(), n, 0.35, 8, in_place.data()));
        break;
      case 1:
        ASSERT_TRUE(tolmaven::sqrtrcosine(t.data(), n, 0.35, 8, apart.data()));
        ASSERT_TRUE(tolmaven::sqrtrcosine(in_place.data(), n, 0.35, 8, in_place.data()));
        break;
      default:
        tolmaven::sinc(t.data(), n, apart.data());
        tolmaven::sinc(in_place.data(), n, in_place.data());
    }
    EXPECT_TRUE(same_bits_raw(in_place.data(), apart)) << "kind " << kind;
  }
  std::vector<double> zero = {0.0, 8.0, -8.0};
  ASSERT_TRUE(tolmaven::rcosine(zero.data(), 3, 0.35, 8, zero.data()));
  EXPECT_EQ(zero, (std::vector<double>{1.0, 0.0, 0.0}));
}

// out[0 .. count - 1] after a call on a buffer filled with 7s.
template <typename Call>
std::vector<double> outputs(std::size_t count, Call call) {
  std::vector<double> out(count, 7.0);
  call(out.data());
  return out;
}

TEST(BufferEdges, OutputsBeyondTheResultAreZerosWithoutWrapAround) {
  const std::vector<double> x = {1, 2, 3};
  const std::vector<double> h = {1, 1};
  // The full convolution is 1 3 5 3.
  struct Range {
    std::size_t first, count;
    std::vector<double> want;
  };
  const Range ranges[] = {{kMax, 3, {0, 0, 0}},
                          {kMax - 1, 3, {0, 0, 0}},
                          {2, 4, {5, 3, 0, 0}},
                          {4, 2, {0, 0}},
                          {std::size_t(1) << 63, 3, {0, 0, 0}}};
  for (const Range& r : ranges) {
    EXPECT_EQ(outputs(r.count, [&](double* out) {
                tolmaven::conv(x.data(), 3, h.data(), 2, r.first, r.count, out);
              }),
              r.want)
        << "conv from " << r.first;
    // up = 1, down = 1 is the convolution.
    bool done = false;
    EXPECT_EQ(outputs(r.count, [&](double* out) {
                done = tolmaven::upfirdn(x.data(), 3, h.data(), 2, 1, 1, r.first,
                                         r.count, out);
              }),
              r.want)
        << "upfirdn from " << r.first;
    EXPECT_TRUE(done);
  }
  // upfirdn(1:3, c(1, 1), up = 2) is 1 1 2 2 3 3: 6 outputs.
  bool done = false;
  EXPECT_EQ(outputs(3, [&](double* out) {
              done = tolmaven::upfirdn(x.data(), 3, h.data(), 2, 2, 1,
                                       std::size_t(1) << 63, 3, out);
            }),
            (std::vector<double>{0, 0, 0}));
  EXPECT_TRUE(done);
  EXPECT_EQ(outputs(3, [&](double* out) {
              tolmaven::upfirdn(x.data(), 3, h.data(), 2, 2, 1, 4, 3, out);
            }),
            (std::vector<double>{3, 3, 0}));
}

// No outputs asked for: every function that writes outputs does nothing,
// and out may be null, for the FFT path as for the direct sums.
TEST(BufferEdges, NoOutputsWriteNothingAndTakeANullOutput) {
  std::vector<double> x(300, 1.0);
  std::vector<double> h(200, 0.5);
  const std::size_t n = x.size(), m = h.size();
  for (const std::size_t first : {std::size_t(0), std::size_t(7), kMax}) {
    tolmaven::conv(x.data(), n, h.data(), m, first, 0, nullptr);
    EXPECT_TRUE(tolmaven::upfirdn(x.data(), n, h.data(), m, 3, 2, first, 0, nullptr));
    EXPECT_TRUE(tolmaven::conv_fft(x.data(), n, h.data(), m, first, 0, nullptr));
    EXPECT_TRUE(tolmaven::upfirdn_fft(x.data(), n, h.data(), m, 3, 2, first, 0, nullptr));
    EXPECT_TRUE(tolmaven::conv_fft(x.data(), 0, h.data(), m, first, 0, nullptr));
  }
}

TEST(BufferEdges, UpfirdnCostsWhatCountCostsWhateverFirstAndUp) {
  // Output k = 2^40 + i of three samples upsampled by 2^40 meets tap i
  // and sample 1 only: a walk over the phases up to first would not end.
  const std::vector<double> x = {0.5, 3, -2};
  const std::vector<double> h = {1, 2, 4, 8, 16};
  const std::size_t big = std::size_t(1) << 40;
  bool done = false;
  EXPECT_EQ(outputs(4, [&](double* out) {
              done = tolmaven::upfirdn(x.data(), 3, h.data(), 5, big, 1, big, 4, out);
            }),
            (std::vector<double>{3, 6, 12, 24}));
  EXPECT_TRUE(done);
  // With down = 3, output k meets tap j = (3 k) mod 2^40 and sample
  // (3 k - j) / 2^40: from k = (2^40 - 1) / 3 * 2, no tap, then tap 1 and
  // sample 2.
  EXPECT_EQ(outputs(2, [&](double* out) {
              tolmaven::upfirdn(x.data(), 3, h.data(), 5, big, 3, big / 3 * 2, 2, out);
            }),
            (std::vector<double>{0, -4}));
}

TEST(BufferEdges, UpfirdnLengthIsExactOrRefusesAndUpfirdnAgrees) {
  struct Case {
    std::size_t n, m, up, down, length;
  };
  const Case cases[] = {
      {0, 3, 1, 1, 0},                          // no samples
      {0, 3, 0, 1, kMax},                       // up 0 is refused anyway
      {10, 3, 1, kMax, 1},                      // once wrapped to 0
      {10, 3, std::size_t(1) << 63, 1, kMax},   // once wrapped to 2^63 + 3
      {300, 70, 3, 2, 484},                     // ceil(967 / 2)
      {1, 5, kMax, 1, 5},                       // one sample: up is free
      {10, 3, 0, 1, kMax},                      // up 0 is refused
      {10, 3, 1, 0, kMax},                      // down 0 too
      {3, std::size_t(1) << 61, std::size_t(1) << 60, 1, kMax},  // span > 2^62
  };
  const std::vector<double> x(10, 1.0);
  const std::vector<double> h(3, 1.0);
  for (const Case& c : cases) {
    EXPECT_EQ(tolmaven::upfirdn_length(c.n, c.m, c.up, c.down), c.length)
        << c.n << " " << c.m << " " << c.up << " " << c.down;
    if (c.m > h.size()) continue;
    std::vector<double> out(1, 7.0);
    const bool done = tolmaven::upfirdn(x.data(), c.n, h.data(), c.m, c.up, c.down,
                                        0, 1, out.data());
    EXPECT_EQ(done, c.length != kMax) << c.n << " " << c.up << " " << c.down;
    if (!done) {
      EXPECT_EQ(out[0], 7.0);
    }
  }
}

}  // namespace
