// Element-wise kernels that call sin (and cos) for each sample, evaluated
// a chunk of samples at a time.
//
// The libm calls dominate such a kernel; the divisions and the tests of its
// rules are what is left, and sample by sample they cost up to a quarter
// again. So each chunk takes three passes:
//   prepare  in SIMD lanes: the arguments of the libm calls, the operands
//            the formula needs afterwards, and a flag for every sample that
//            one of the formula's rules might decide;
//   calls    scalar: sin and cos of every sample not flagged;
//   finish   in SIMD lanes: the rest of the formula, for the whole chunk.
// Flagged samples then get their value from the formula's scalar rules,
// which decide every sample by themselves and are the definition of the
// formula. A formula is written once, as templates over the value
// type (a double, or Lanes of doubles), so the rules and the passes make
// the same operations in the same order. The last samples, fewer than a
// vector's lanes, take the scalar rules too.
#ifndef TOLMAVEN_CORE_ELEMENTWISE_PASSES_H
#define TOLMAVEN_CORE_ELEMENTWISE_PASSES_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/lanes.h"

TOLMAVEN_VARIANT_BEGIN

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

// A Formula provides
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
template <typename Formula>
double formula(const Formula& f, double x) {
  Operands<double> o;
  f.operands(x, o);
  double y;
  f.value(o, std::sin(o.sin_arg),
          Formula::kCosines ? std::cos(o.cos_arg) : 0.0, y);
  return y;
}

template <typename Formula>
void prepare(const Formula& f, const double* x, Chunk& c, int count) {
  for (int k = 0; k < count; k += kLanes) {
    Lanes v;
    load(v, x + k);
    Operands<Lanes> o;
    f.operands(v, o);
    store(c.sin_arg + k, o.sin_arg);
    if (Formula::kCosines) store(c.cos_arg + k, o.cos_arg);
    if (Formula::kFactor) store(c.factor + k, o.factor);
    store(c.denominator + k, o.denominator);
    if (Formula::kFlags) {
      LaneMask m;
      f.flags(v, o, m);
      store(c.by_rule + k, m);
    }
  }
}

// Writes anything where by_rule is set: those elements are overwritten
// afterwards.
template <typename Formula>
void finish(const Formula& f, const Chunk& c, double* y, int count) {
  for (int k = 0; k < count; k += kLanes) {
    Operands<Lanes> o;
    Lanes sin_v, cos_v, value;
    load(o.sin_arg, c.sin_arg + k);
    if (Formula::kFactor) load(o.factor, c.factor + k);
    load(o.denominator, c.denominator + k);
    load(sin_v, c.sin_val + k);
    if (Formula::kCosines) {
      load(cos_v, c.cos_val + k);
    } else {
      broadcast(cos_v, 0.0);  // unused
    }
    f.value(o, sin_v, cos_v, value);
    store(y + k, value);
  }
}

// y[i] = f.sample(x[i]) for i < n, by the passes above; y may be x.
template <typename Formula>
void evaluate(const Formula& f, const double* x, double* y, std::ptrdiff_t n) {
  Chunk c;
  int flagged[kChunkSize];
  // The flagged samples' times, read before finish writes y: y may be x
  // (in place), each y[i] computed from x[i] alone.
  double flagged_x[kChunkSize];
  const std::ptrdiff_t vector_end = n - n % kLanes;
  std::ptrdiff_t i = 0;
  while (i < vector_end) {
    const int count =
        static_cast<int>(std::min<std::ptrdiff_t>(kChunkSize, vector_end - i));
    prepare(f, x + i, c, count);
    // Bring the next chunk's input into the cache, one line of 8 doubles
    // at a time, while the calls run; prepare would otherwise wait for it.
    const std::ptrdiff_t ahead = std::min<std::ptrdiff_t>(kChunkSize, n - (i + count));
    for (std::ptrdiff_t k = 0; k < ahead; k += 8) __builtin_prefetch(x + i + count + k);
    int n_flagged = 0;
    for (int k = 0; k < count; ++k) {
      if (Formula::kFlags && c.by_rule[k]) {
        flagged_x[n_flagged] = x[i + k];
        flagged[n_flagged++] = k;
        c.sin_val[k] = 0.0;  // defined operands for finish, never used
        c.cos_val[k] = 0.0;
        continue;
      }
      c.sin_val[k] = std::sin(c.sin_arg[k]);
      if (Formula::kCosines) c.cos_val[k] = std::cos(c.cos_arg[k]);
    }
    finish(f, c, y + i, count);
    for (int j = 0; j < n_flagged; ++j) y[i + flagged[j]] = f.sample(flagged_x[j]);
    i += count;
  }
  for (; i < n; ++i) y[i] = f.sample(x[i]);
}

TOLMAVEN_VARIANT_END

#endif
