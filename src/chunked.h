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
// kernel. A kernel writes its formula once, as templates over the value
// type (a double, or Lanes of doubles), so the rules and the passes make
// the same operations in the same order. The last samples, fewer than a
// vector's lanes, take the scalar rules too.
#ifndef TOLMAVEN_CHUNKED_H
#define TOLMAVEN_CHUNKED_H

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lanes.h"

namespace tolmaven {

// A formula's operands for one sample (V = double) or a lane of samples
// (V = Lanes): what the formula computes before its sin and cos calls.
template <typename V>
struct Operands {
  V u;            // the time the rules test (x / Td for the pulses)
  V sin_arg;      // the arguments of the libm calls
  V cos_arg;
  V factor;       // the operands the formula needs after the calls
  V denominator;
};

// Samples per chunk: the scratch space of one chunk stays in the L1 cache.
constexpr int kChunkSize = 256;

// One chunk's operands and libm results. The calls pass leaves the
// arguments as prepare wrote them, so finish reads them as operands too.
struct Chunk {
  double sin_arg[kChunkSize];
  double cos_arg[kChunkSize];
  double sin_val[kChunkSize];
  double cos_val[kChunkSize];
  double factor[kChunkSize];
  double denominator[kChunkSize];
  std::int64_t by_rule[kChunkSize];  // nonzero: the scalar rules decide
};

// A Kernel provides
//   static constexpr bool kCosines     whether the formula also calls cos;
//   static constexpr bool kFactor      whether it uses Operands::factor;
//   static constexpr bool kFlags       whether some samples need the rules;
//   template <typename V> void operands(const V& x, Operands<V>& o) const;
//   template <typename V> void value(const Operands<V>& o, const V& sin_v,
//                                    const V& cos_v, V& y) const;
//   void flags(const Lanes& x, const Operands<Lanes>& o, LaneMask& m) const
//                                      all ones where a rule might decide;
//   double sample(double x) const      the value at x by the scalar rules.
// value() reads sin_arg, denominator, and factor where kFactor is set.

// The formula alone at x, for the scalar rules.
template <typename Kernel>
double formula(const Kernel& kernel, double x) {
  Operands<double> o;
  kernel.operands(x, o);
  double y;
  kernel.value(o, std::sin(o.sin_arg),
               Kernel::kCosines ? std::cos(o.cos_arg) : 0.0, y);
  return y;
}

template <typename Kernel>
TOLMAVEN_WIDEST_VECTORS void prepare(const Kernel& kernel, const double* x,
                                     Chunk& c, int count) {
  for (int k = 0; k < count; k += kLanes) {
    Lanes v;
    load(v, x + k);
    Operands<Lanes> o;
    kernel.operands(v, o);
    store(c.sin_arg + k, o.sin_arg);
    if (Kernel::kCosines) store(c.cos_arg + k, o.cos_arg);
    if (Kernel::kFactor) store(c.factor + k, o.factor);
    store(c.denominator + k, o.denominator);
    if (Kernel::kFlags) {
      LaneMask m;
      kernel.flags(v, o, m);
      store(c.by_rule + k, m);
    }
  }
}

// Writes anything where by_rule is set: those elements are overwritten
// afterwards.
template <typename Kernel>
TOLMAVEN_WIDEST_VECTORS void finish(const Kernel& kernel, const Chunk& c,
                                    double* y, int count) {
  for (int k = 0; k < count; k += kLanes) {
    Operands<Lanes> o;
    Lanes sin_v, cos_v, value;
    load(o.sin_arg, c.sin_arg + k);
    if (Kernel::kFactor) load(o.factor, c.factor + k);
    load(o.denominator, c.denominator + k);
    load(sin_v, c.sin_val + k);
    if (Kernel::kCosines) load(cos_v, c.cos_val + k);
    kernel.value(o, sin_v, cos_v, value);
    store(y + k, value);
  }
}

// y[i] = kernel.sample(x[i]) for i < n, by the passes above; y may be x.
template <typename Kernel>
void evaluate(const Kernel& kernel, const double* x, double* y, R_xlen_t n) {
  Chunk c;
  int flagged[kChunkSize];
  // The flagged samples' times, read before finish writes y: y may be x
  // (in place), each y[i] computed from x[i] alone.
  double flagged_x[kChunkSize];
  const R_xlen_t vector_end = n - n % kLanes;
  R_xlen_t i = 0;
  while (i < vector_end) {
    const int count =
        static_cast<int>(std::min<R_xlen_t>(kChunkSize, vector_end - i));
    prepare(kernel, x + i, c, count);
    // Bring the next chunk's input into the cache, one line of 8 doubles
    // at a time, while the calls run; prepare would otherwise wait for it.
    const R_xlen_t ahead = std::min<R_xlen_t>(kChunkSize, n - (i + count));
    for (R_xlen_t k = 0; k < ahead; k += 8) __builtin_prefetch(x + i + count + k);
    int n_flagged = 0;
    for (int k = 0; k < count; ++k) {
      if (Kernel::kFlags && c.by_rule[k]) {
        flagged_x[n_flagged] = x[i + k];
        flagged[n_flagged++] = k;
        c.sin_val[k] = 0.0;  // defined operands for finish, never used
        c.cos_val[k] = 0.0;
        continue;
      }
      c.sin_val[k] = std::sin(c.sin_arg[k]);
      if (Kernel::kCosines) c.cos_val[k] = std::cos(c.cos_arg[k]);
    }
    finish(kernel, c, y + i, count);
    for (int j = 0; j < n_flagged; ++j) y[i + flagged[j]] = kernel.sample(flagged_x[j]);
    i += count;
  }
  for (; i < n; ++i) y[i] = kernel.sample(x[i]);
}

}  // namespace tolmaven

#endif
