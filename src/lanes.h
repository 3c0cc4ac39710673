// Fixed-width SIMD vectors through the compiler's vector extensions.
//
// Lane arithmetic is the same IEEE double arithmetic as scalar code, one
// correctly rounded operation per lane, so vectorised loops give the same
// bits as their scalar form.
#ifndef TOLMAVEN_LANES_H
#define TOLMAVEN_LANES_H

#include "strict_fp.h"

#include <cstdint>
#include <cstring>

// Compiles a function for AVX2 and for the baseline instruction set; the
// dynamic loader picks AVX2 where the processor has it. Built with
// -DTOLMAVEN_BASELINE_ONLY (in CPPFLAGS), it has only the baseline code,
// for the instruction set the flags name, so that this code can be tested
// on an AVX2 machine too.
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(TOLMAVEN_BASELINE_ONLY)
#define TOLMAVEN_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define TOLMAVEN_WIDEST_VECTORS
#endif

namespace tolmaven {

constexpr int kLanes = 4;

typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));
// All ones in a lane where a comparison holds, zero where it fails.
typedef std::int64_t LaneMask
    __attribute__((vector_size(kLanes * sizeof(std::int64_t))));
typedef std::int32_t LaneInts
    __attribute__((vector_size(kLanes * sizeof(std::int32_t))));

// Loads and stores of unaligned lanes. The vectors are passed by reference:
// returning one would make the baseline and AVX2 clones disagree on how.
inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }
inline void store(double* p, const Lanes& v) { std::memcpy(p, &v, sizeof v); }
inline void store(std::int64_t* p, const LaneMask& v) {
  std::memcpy(p, &v, sizeof v);
}

// a in every lane.
inline void broadcast(Lanes& v, double a) { v = Lanes{a, a, a, a}; }

// |v| in every lane: the sign bit cleared.
inline void magnitude(Lanes& abs_v, const Lanes& v) {
  const std::int64_t bits = INT64_MAX;
  const LaneMask magnitude_bits = {bits, bits, bits, bits};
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

}  // namespace tolmaven

#endif
