// The kernels reached through the routines tolmaven registers with R, as a
// client package reaches them, and the buffer functions called from
// several threads at once.
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "r_vectors.h"

namespace {

// The R function tolmaven::<name>, to be called on R's main thread.
Rcpp::Function r_function(const char* name) {
  Rcpp::Environment tolmaven = Rcpp::Environment::namespace_env("tolmaven");
  return tolmaven[name];
}

std::vector<double> values_of(const Rcpp::NumericVector& v) {
  return std::vector<double>(v.begin(), v.end());
}

TEST(Callables, GiveTheBitsOfTheLinkedKernels) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> time(-60.0, 60.0);
  std::vector<double> t(1000);
  for (double& e : t) e = time(rng);
  t[0] = 0.0;
  t[1] = 8 / 0.7;
  Rcpp::NumericVector times = doubles(t);
  Rcpp::NumericVector alpha = doubles({0.35});
  Rcpp::NumericVector period = doubles({8});
  EXPECT_TRUE(same_bits(tolmaven::rcosine(times, alpha, period),
                        values_of(rcosine(times, alpha, period))));
  EXPECT_TRUE(same_bits(tolmaven::sqrtrcosine(times, alpha, period),
                        values_of(sqrtrcosine(times, alpha, period))));
  EXPECT_TRUE(same_bits(tolmaven::sinc(times), values_of(sinc(times))));
  Rcpp::NumericVector h = doubles({0.5, -1, 2, 0.25});
  EXPECT_TRUE(same_bits(tolmaven::conv(times, h), values_of(conv(times, h))));
  Rcpp::List hello = tolmaven::rcpp_hello();
  EXPECT_EQ(hello.size(), 2);
}

// Packages built against tolmaven 0.2.0's header fetch the functions on
// Rcpp vectors under their old names, with their old types.
TEST(Callables, ThoseOfTheEarlierHeaderStayRegistered) {
  typedef Rcpp::NumericVector (*Pulse)(Rcpp::NumericVector, Rcpp::NumericVector,
                                       Rcpp::NumericVector);
  typedef Rcpp::NumericVector (*Elementwise)(Rcpp::NumericVector);
  typedef Rcpp::NumericVector (*Convolution)(Rcpp::NumericVector, Rcpp::NumericVector);
  typedef Rcpp::NumericVector (*Upfirdn)(Rcpp::NumericVector, Rcpp::NumericVector, int,
                                         int);
  typedef Rcpp::List (*Hello)();
  const auto old = [](const char* name) {
    return reinterpret_cast<void (*)()>(R_GetCCallable("tolmaven", name));
  };
  Rcpp::NumericVector t = doubles({0, 1.5, -3, 8 / 0.7});
  Rcpp::NumericVector alpha = doubles({0.35});
  Rcpp::NumericVector period = doubles({8});
  Rcpp::NumericVector h = doubles({0.5, -1, 2});
  EXPECT_TRUE(same_bits(reinterpret_cast<Pulse>(old("rcosine"))(t, alpha, period),
                        values_of(tolmaven::rcosine(t, alpha, period))));
  EXPECT_TRUE(same_bits(reinterpret_cast<Pulse>(old("sqrtrcosine"))(t, alpha, period),
                        values_of(tolmaven::sqrtrcosine(t, alpha, period))));
  EXPECT_TRUE(same_bits(reinterpret_cast<Elementwise>(old("sinc"))(t),
                        values_of(tolmaven::sinc(t))));
  EXPECT_TRUE(same_bits(reinterpret_cast<Convolution>(old("conv"))(t, h),
                        values_of(tolmaven::conv(t, h))));
  EXPECT_TRUE(same_bits(reinterpret_cast<Upfirdn>(old("upfirdn"))(t, h, 3, 2),
                        values_of(tolmaven::upfirdn(t, h, 3, 2))));
  EXPECT_EQ(reinterpret_cast<Hello>(old("rcpp_hello"))().size(), 2);
}

// Each thread evaluates every buffer function many times into buffers of
// its own; all must give the bits of the R functions.
TEST(BufferFunctions, GiveTheBitsOfTheRFunctionsFromEightThreadsAtOnce) {
  tolmaven::connect();  // on R's main thread, before any other thread
  std::mt19937_64 rng(12);
  std::uniform_real_distribution<double> time(-100.0, 100.0);
  const std::size_t n = 5000;
  std::vector<double> t(n);
  for (double& e : t) e = time(rng);
  t[7] = 0.0;
  t[8] = 8 / 0.7;
  t[9] = 8 / 1.4;
  const std::vector<double> h = {0.25, -1.5, 2, 0.5, 1, -0.75, 3};
  const Rcpp::NumericVector times = doubles(t);
  const std::vector<double> rc = values_of(r_function("rcosine")(times, 0.35, 8));
  const std::vector<double> srrc =
      values_of(r_function("sqrtrcosine")(times, 0.35, 8));
  const std::vector<double> sc = values_of(r_function("sinc")(times));
  const std::vector<double> cv = values_of(conv(times, doubles(h)));
  const std::vector<double> resampled =
      values_of(r_function("upfirdn")(times, doubles(h), 3, 2));

  const int threads = 8;
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      std::vector<double> out(n + h.size() - 1);
      std::vector<double> rate(resampled.size());
      for (int round = 0; round < 20; ++round) {
        tolmaven::rcosine(t.data(), n, 0.35, 8, out.data());
        mismatches[k] += !same_bits_raw(out.data(), rc);
        tolmaven::sqrtrcosine(t.data(), n, 0.35, 8, out.data());
        mismatches[k] += !same_bits_raw(out.data(), srrc);
        tolmaven::sinc(t.data(), n, out.data());
        mismatches[k] += !same_bits_raw(out.data(), sc);
        // This thread's share of the convolution, then the rest.
        const std::size_t first = k * 100;
        tolmaven::conv(t.data(), n, h.data(), h.size(), first, cv.size() - first,
                       out.data() + first);
        tolmaven::conv(t.data(), n, h.data(), h.size(), 0, first, out.data());
        mismatches[k] += !same_bits_raw(out.data(), cv);
        const std::size_t split = k * 300;
        tolmaven::upfirdn(t.data(), n, h.data(), h.size(), 3, 2, split,
                          rate.size() - split, rate.data() + split);
        tolmaven::upfirdn(t.data(), n, h.data(), h.size(), 3, 2, 0, split,
                          rate.data());
        mismatches[k] += !same_bits_raw(rate.data(), resampled);
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  for (int k = 0; k < threads; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

// FFTW's planner is not safe on two threads at once: the FFT buffer
// functions make and free their plans under a lock. Eight threads filtering
// at once, each of a different length (so each plans sizes of its own too),
// must each give the bits of the same call made alone.
TEST(BufferFunctions, FftPathFromEightThreadsAtOnceGivesTheBitsOfOneThread) {
  tolmaven::connect();
  std::mt19937_64 rng(13);
  std::normal_distribution<double> normal;
  std::vector<double> x(20000), h(3000);
  for (double& e : x) e = normal(rng);
  for (double& e : h) e = normal(rng);
  const int threads = 8;
  std::vector<std::vector<double>> alone(threads);
  for (int k = 0; k < threads; ++k) {
    const std::size_t taps = 200 + 350 * k;
    alone[k].resize(x.size() + taps - 1);
    ASSERT_TRUE(tolmaven::conv_fft(x.data(), x.size(), h.data(), taps, 0,
                                   alone[k].size(), alone[k].data()));
  }
  std::vector<int> mismatches(threads, 0);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      std::vector<double> out(alone[k].size());
      for (int round = 0; round < 10; ++round) {
        const bool done = tolmaven::conv_fft(x.data(), x.size(), h.data(),
                                             200 + 350 * k, 0, out.size(), out.data());
        mismatches[k] += !done || !same_bits_raw(out.data(), alone[k]);
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  for (int k = 0; k < threads; ++k) EXPECT_EQ(mismatches[k], 0) << "thread " << k;
}

}  // namespace
