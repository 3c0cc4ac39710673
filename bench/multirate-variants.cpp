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
#include "core/strict_fp.h"  // first: the floating-point rules for all that follows

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/lengths.h"
#include "variant_race.h"

int main(int argc, char** argv) {
  if (argc < 6 || argc % 2) {
    std::fprintf(stderr, "usage: %s ROUNDS N M UP DOWN [UP DOWN ...]\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  const std::size_t m = std::strtoull(argv[3], nullptr, 10);
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal;
  std::vector<double> x(n), h(m);
  for (double& e : x) e = normal(rng);
  for (double& e : h) e = normal(rng);
  for (int a = 4; a < argc; a += 2) {
    const double up = std::atof(argv[a]);
    const double down = std::atof(argv[a + 1]);
    const tolmaven::core::UpfirdnRate rate(n, m, up, down);
    if (!rate.ok) {
      std::fprintf(stderr, "up = %g, down = %g: no such rate\n", up, down);
      return 2;
    }
    const std::size_t length = static_cast<std::size_t>(rate.length);
    const std::vector<double> medians =
        bench::race(length, rounds, "upfirdn", [&](const bench::Variant& v, double* y) {
          v.upfirdn(x.data(), n, false, h.data(), m, false, rate, 0, length, y);
        });
    if (medians.empty()) return 1;
    for (std::size_t k = 0; k < medians.size(); ++k) {
      std::printf("%zu %zu %g %g %s %.9g\n", n, m, up, down, bench::variant_name(k),
                  medians[k]);
    }
  }
  return 0;
}
