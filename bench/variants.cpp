// The builds of the conv kernel side by side: every build this processor
// runs (baseline, AVX2, AVX-512) on the same inputs, timed in interleaved
// rounds. Built from the package's core sources by make bench, as the
// core's tests are, and run by bench/run.R.
//
//   variants ROUNDS N M [N M ...]
//
// prints, for each shape, one line per build: N M name median-seconds.
// Each build's result is checked against the baseline's, to the bit.
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "variant_race.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2) {
    std::fprintf(stderr, "usage: %s ROUNDS N M [N M ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal;
  for (int a = 2; a < argc; a += 2) {
    const std::size_t n = std::strtoull(argv[a], nullptr, 10);
    const std::size_t m = std::strtoull(argv[a + 1], nullptr, 10);
    std::vector<double> x(n), h(m);
    for (double& e : x) e = normal(rng);
    for (double& e : h) e = normal(rng);
    const std::size_t length = n + m - 1;
    const std::vector<double> medians =
        bench::race(length, rounds, "conv", [&](const bench::Variant& v, double* y) {
          v.conv(x.data(), n, h.data(), m, 0, length, y);
        });
    if (medians.empty()) return 1;
    for (std::size_t k = 0; k < medians.size(); ++k) {
      std::printf("%zu %zu %s %.9g\n", n, m, bench::variant_name(k), medians[k]);
    }
  }
  return 0;
}
