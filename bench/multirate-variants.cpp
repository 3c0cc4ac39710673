// The builds of the upfirdn kernel side by side on interpolation and
// decimation: every build this processor runs (baseline, AVX2, AVX-512) on
// the same real signal and taps, timed in interleaved rounds. Built from
// the package's core sources by make bench, as bench/variants.cpp is:
//
//   build/bench/multirate-variants ROUNDS N M UP DOWN [UP DOWN ...]
//
// prints, for each rate, one line per build: N M UP DOWN name
// median-seconds. Each build's result is checked against the baseline's,
// to the bit.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/lengths.h"
#include "core/variants.h"

namespace {

using tolmaven::core::UpfirdnRate;
using tolmaven::core::Variant;

double seconds_of(const Variant& v, const std::vector<double>& x,
                  const std::vector<double>& h, const UpfirdnRate& rate,
                  std::vector<double>& y) {
  const auto start = std::chrono::steady_clock::now();
  v.upfirdn(x.data(), x.size(), false, h.data(), h.size(), false, rate, 0, y.size(),
            y.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t k = v.size() / 2;
  return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc % 2) {
    std::fprintf(stderr, "usage: %s ROUNDS N M UP DOWN [UP DOWN ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  const std::size_t m = std::strtoull(argv[3], nullptr, 10);
  std::size_t count = 0;
  const Variant* const* variants = tolmaven::core::supported_variants(count);
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal;
  std::vector<double> x(n), h(m);
  for (double& e : x) e = normal(rng);
  for (double& e : h) e = normal(rng);
  for (int a = 4; a < argc; a += 2) {
    const double up = std::atof(argv[a]);
    const double down = std::atof(argv[a + 1]);
    const UpfirdnRate rate(n, m, up, down);
    if (!rate.ok) {
      std::fprintf(stderr, "up = %g, down = %g: no such rate\n", up, down);
      return 2;
    }
    const std::size_t length = static_cast<std::size_t>(rate.length);
    std::vector<double> expected(length), y(length);
    seconds_of(*variants[0], x, h, rate, expected);
    std::vector<std::vector<double>> times(count);
    for (std::size_t k = 0; k < count; ++k) {
      seconds_of(*variants[k], x, h, rate, y);
      if (std::memcmp(y.data(), expected.data(), length * sizeof(double)) != 0) {
        std::fprintf(stderr, "%s upfirdn differs from the baseline's\n", variants[k]->name);
        return 1;
      }
    }
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < count; ++k) {
        times[k].push_back(seconds_of(*variants[k], x, h, rate, y));
      }
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::printf("%zu %zu %g %g %s %.9g\n", n, m, up, down, variants[k]->name,
                  median(times[k]));
    }
  }
  return 0;
}
