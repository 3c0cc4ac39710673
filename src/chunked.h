// Element-wise kernels that call sin (and cos) for each sample, evaluated
// a chunk of samples at a time.
//
// The libm calls dominate such a kernel; the divisions and the tests of its
// rules are what is left, and sample by sample they cost up to a quarter
// again. So each chunk takes three passes:
//   prepare  in SIMD lanes: the arguments of the libm calls, the operands
//            the formula needs afterwards, and a flag for every sample that
//            one of the kernel's rules might decide;
//   calls    scalar: sin and cos of every sample not flagged;
//   finish   in SIMD lanes: the rest of the formula, for the whole chunk.
// Flagged samples then get their value from the kernel's scalar rules,
// which decide every sample by themselves and are the definition of the
// kernel; the passes make the same operations in the same order. The last
// samples, fewer than a vector's lanes, take the scalar rules too.
#ifndef TOLMAVEN_CHUNKED_H
#define TOLMAVEN_CHUNKED_H

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lanes.h"

namespace tolmaven {

// Samples per chunk: the scratch space of one chunk stays in the L1 cache.
constexpr int kChunkSize = 256;

// The calls pass leaves the arguments as prepare wrote them, so finish may
// read them as operands too.
struct Chunk {
  double sin_arg[kChunkSize];
  double cos_arg[kChunkSize];
  double sin_val[kChunkSize];
  double cos_val[kChunkSize];
  double a[kChunkSize];  // other operands the finish pass needs
  double b[kChunkSize];
  std::int64_t by_rule[kChunkSize];  // nonzero: the scalar rules decide
};

// A Kernel provides
//   static constexpr bool kCosines     whether the formula also calls cos;
//   static constexpr bool kFlags       whether prepare sets by_rule; a
//                                      kernel without flags makes its
//                                      calls for every sample and finish
//                                      applies its rules;
//   void prepare(const double* x, Chunk& c, int count) const;
//   void finish(const double* x, const Chunk& c, double* y, int count) const;
//   double sample(double x) const      the value at x by the scalar rules.
// count is a multiple of kLanes. finish may write anything where by_rule is
// set: those elements are overwritten afterwards.
template <typename Kernel>
void evaluate(const Kernel& kernel, const double* x, double* y, R_xlen_t n) {
  Chunk c;
  int flagged[kChunkSize];
  const R_xlen_t vector_end = n - n % kLanes;
  R_xlen_t i = 0;
  while (i < vector_end) {
    const int count =
        static_cast<int>(std::min<R_xlen_t>(kChunkSize, vector_end - i));
    kernel.prepare(x + i, c, count);
    // Bring the next chunk's input into the cache, one line of 8 doubles
    // at a time, while the calls run; prepare would otherwise wait for it.
    const R_xlen_t ahead = std::min<R_xlen_t>(kChunkSize, n - (i + count));
    for (R_xlen_t k = 0; k < ahead; k += 8) __builtin_prefetch(x + i + count + k);
    int n_flagged = 0;
    for (int k = 0; k < count; ++k) {
      if (Kernel::kFlags && c.by_rule[k]) {
        flagged[n_flagged++] = k;
        c.sin_val[k] = 0.0;  // defined operands for finish, never used
        c.cos_val[k] = 0.0;
        continue;
      }
      c.sin_val[k] = std::sin(c.sin_arg[k]);
      if (Kernel::kCosines) c.cos_val[k] = std::cos(c.cos_arg[k]);
    }
    kernel.finish(x + i, c, y + i, count);
    for (int j = 0; j < n_flagged; ++j) {
      const R_xlen_t at = i + flagged[j];
      y[at] = kernel.sample(x[at]);
    }
    i += count;
  }
  for (; i < n; ++i) y[i] = kernel.sample(x[i]);
}

}  // namespace tolmaven

#endif
