// What the native tests share: R double vectors made from C++ values, and
// their comparison bit for bit.
#ifndef TOLMAVEN_NATIVE_TEST_R_VECTORS_H
#define TOLMAVEN_NATIVE_TEST_R_VECTORS_H

#include <tolmaven.h>
#include <tolmaven/linked.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// A new R double vector holding `values`.
inline Rcpp::NumericVector doubles(const std::vector<double>& values) {
  return Rcpp::NumericVector(values.begin(), values.end());
}

inline std::uint64_t bits_of(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// The same length and, element by element, the same bit pattern: unlike ==,
// it tells +0 from -0 and finds no NaN equal to anything.
inline testing::AssertionResult same_bits(const Rcpp::NumericVector& actual,
                                          const std::vector<double>& expected) {
  if (static_cast<std::size_t>(actual.size()) != expected.size()) {
    return testing::AssertionFailure() << "length " << actual.size()
                                       << ", expected " << expected.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (bits_of(actual[i]) != bits_of(expected[i])) {
      char message[96];
      std::snprintf(message, sizeof message, "element %zu is %a, expected %a",
                    i, actual[i], expected[i]);
      return testing::AssertionFailure() << message;
    }
  }
  return testing::AssertionSuccess();
}

// Whether actual[0 .. expected.size() - 1] has exactly the bits of
// expected; safe on any thread.
inline bool same_bits_raw(const double* actual,
                          const std::vector<double>& expected) {
  return std::memcmp(actual, expected.data(),
                     expected.size() * sizeof(double)) == 0;
}

#endif
