// The builds of the conv kernel side by side: every build this processor
// runs (baseline, AVX2, AVX-512) on the same inputs, timed in interleaved
// rounds. Built from the package's core sources by make bench, as the
// core's tests are, and run by bench/run.R.
//
//   variants ROUNDS N M [N M ...]
//
// prints, for each shape, one line per build: N M name median-seconds.
// Each build's result is checked against the baseline's, to the bit.
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/variants.h"

namespace {

using tolmaven::core::Variant;

double seconds_of(const Variant& v, const std::vector<double>& x,
                  const std::vector<double>& h, std::vector<double>& y) {
  const auto start = std::chrono::steady_clock::now();
  v.conv(x.data(), x.size(), h.data(), h.size(), 0, y.size(), y.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t k = v.size() / 2;
  return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2) {
    std::fprintf(stderr, "usage: %s ROUNDS N M [N M ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::size_t count = 0;
  const Variant* const* variants = tolmaven::core::supported_variants(count);
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal;
  for (int a = 2; a < argc; a += 2) {
    const std::size_t n = std::strtoull(argv[a], nullptr, 10);
    const std::size_t m = std::strtoull(argv[a + 1], nullptr, 10);
    std::vector<double> x(n), h(m), expected(n + m - 1), y(n + m - 1);
    for (double& e : x) e = normal(rng);
    for (double& e : h) e = normal(rng);
    seconds_of(*variants[0], x, h, expected);
    std::vector<std::vector<double>> times(count);
    for (std::size_t k = 0; k < count; ++k) {
      seconds_of(*variants[k], x, h, y);
      if (std::memcmp(y.data(), expected.data(), y.size() * sizeof(double)) != 0) {
        std::fprintf(stderr, "%s conv differs from the baseline's\n", variants[k]->name);
        return 1;
      }
    }
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t k = 0; k < count; ++k) times[k].push_back(seconds_of(*variants[k], x, h, y));
    }
    for (std::size_t k = 0; k < count; ++k) {
      std::printf("%zu %zu %s %.9g\n", n, m, variants[k]->name, median(times[k]));
    }
  }
  return 0;
}
