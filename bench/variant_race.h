// Shared by the benchmarks of the kernel builds (bench/variants.cpp,
// bench/multirate-variants.cpp): every build this processor runs on the
// same call, checked to the bit against the baseline's result, then timed
// in interleaved rounds.
#ifndef TOLMAVEN_BENCH_VARIANT_RACE_H
#define TOLMAVEN_BENCH_VARIANT_RACE_H

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/variants.h"

namespace bench {

using tolmaven::core::Variant;

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t k = v.size() / 2;
  return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) / 2;
}

// run(variant, y) writes `length` outputs to y. Returns each build's median
// seconds over `rounds`, or nothing when a build's outputs differ from the
// baseline's (reported on stderr as `what`).
template <typename Run>
std::vector<double> race(std::size_t length, int rounds, const char* what, Run run) {
  std::size_t count = 0;
  const Variant* const* variants = tolmaven::core::supported_variants(count);
  auto seconds_of = [&](const Variant& v, std::vector<double>& y) {
    const auto start = std::chrono::steady_clock::now();
    run(v, y.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> expected(length), y(length);
  seconds_of(*variants[0], expected);
  for (std::size_t k = 0; k < count; ++k) {
    seconds_of(*variants[k], y);
    if (std::memcmp(y.data(), expected.data(), length * sizeof(double)) != 0) {
      std::fprintf(stderr, "%s %s differs from the baseline's\n", variants[k]->name, what);
      return {};
    }
  }
  std::vector<std::vector<double>> times(count);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < count; ++k) times[k].push_back(seconds_of(*variants[k], y));
  }
  std::vector<double> medians;
  for (const auto& t : times) medians.push_back(median(t));
  return medians;
}

// The name of build k, in race()'s order.
inline const char* variant_name(std::size_t k) {
  std::size_t count = 0;
  return tolmaven::core::supported_variants(count)[k]->name;
}

}  // namespace bench

#endif
