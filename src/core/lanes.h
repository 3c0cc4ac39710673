// Fixed-width SIMD vectors through the compiler's vector extensions.
//
// A build sets TOLMAVEN_LANES (4 or 8 doubles) before it includes the
// kernels; 4 unless it does.
//
// Lane arithmetic is the same IEEE double arithmetic as scalar code, one
// correctly rounded operation per lane, so vectorised loops give the same
// bits as their scalar form. Without vector registers of this width (the
// baseline of x86-64, or NEON's 128 bits) the compiler splits each
// operation, with the same results.
#ifndef TOLMAVEN_CORE_LANES_H
#define TOLMAVEN_CORE_LANES_H

#include <cstdint>
#include <cstring>

#include "core/variant.h"

TOLMAVEN_VARIANT_BEGIN

#ifndef TOLMAVEN_LANES
#define TOLMAVEN_LANES 4
#endif
static_assert(TOLMAVEN_LANES == 4 || TOLMAVEN_LANES == 8,
              "the kernels are written for 4 or 8 lanes");
constexpr int kLanes = TOLMAVEN_LANES;

typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
// All ones in a lane where a comparison holds, zero where it fails.
typedef std::int64_t LaneMask
    __attribute__((vector_size(kLanes * sizeof(std::int64_t))));
typedef std::int32_t LaneInts
    __attribute__((vector_size(kLanes * sizeof(std::int32_t))));

// Loads and stores of unaligned lanes. The vectors are passed by reference,
// which every instruction set passes alike.
inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }
inline void store(std::int64_t* p, const LaneMask& v) {
  std::memcpy(p, &v, sizeof v);
}

// The kLanes elements of a vector, each `a`: an initializer the compiler
// turns into one broadcast.
#if TOLMAVEN_LANES == 4
#define TOLMAVEN_EVERY_LANE(a) {a, a, a, a}
#else
#define TOLMAVEN_EVERY_LANE(a) {a, a, a, a, a, a, a, a}
#endif

// The lanes of a and b (lane i of b is lane kLanes + i) in the order of
// the indices that follow.
#if defined(__clang__)
#define TOLMAVEN_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define TOLMAVEN_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, LaneMask{__VA_ARGS__})
#endif

// a in every lane.
inline void broadcast(Lanes& v, double a) { v = Lanes TOLMAVEN_EVERY_LANE(a); }

// |v| in every lane: the sign bit cleared.
inline void magnitude(Lanes& abs_v, const Lanes& v) {
  const std::int64_t bits = INT64_MAX;
  const LaneMask magnitude_bits = TOLMAVEN_EVERY_LANE(bits);
  abs_v = (Lanes)((LaneMask)v & magnitude_bits);
}

// y where x is not zero, `at_zero` where it is (either sign of zero), for
// one value or a lane of values.
inline void replace_at_zero(const double& x, double at_zero, double& y) {
  if (x == 0.0) y = at_zero;
}
inline void replace_at_zero(const Lanes& x, double at_zero, Lanes& y) {
  Lanes zero, replacement;
  broadcast(zero, 0.0);
  broadcast(replacement, at_zero);
  const LaneMask at = (LaneMask)(x == zero);
  y = (Lanes)(((LaneMask)y & ~at) | ((LaneMask)replacement & at));
}

// Whether a lane of probe is NaN.
inline bool any_nan(const Lanes& probe) {
  bool nan = false;
  for (int i = 0; i < kLanes; ++i) nan |= probe[i] != probe[i];
  return nan;
}

TOLMAVEN_VARIANT_END

#endif
