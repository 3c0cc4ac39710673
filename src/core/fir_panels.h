// Transposed panels: outputs with every tap (or, near the ends, a run that
// shares enough terms), lanes apart, from a transposed copy of the input.
#ifndef TOLMAVEN_CORE_FIR_PANELS_H
#define TOLMAVEN_CORE_FIR_PANELS_H

#include <algorithm>

#include "core/fir_phase.h"

TOLMAVEN_VARIANT_BEGIN

// Outputs with every tap, lanes apart. A block of kLanes * span outputs is
// summed with lane i of every vector holding the outputs i * span .. i *
// span + span - 1 of the block: vector v of the accumulators is outputs v,
// v + span, v + 2 * span, v + 3 * span. The window of every term is then
// a whole vector of a copy of the input with its lanes span samples
// apart (the panel), loaded aligned, and the window of tap t + 1 for
// vector v + 1 is the window of tap t for vector v: one load of the panel
// serves up to kGroup taps, each into a different accumulator held in a
// register. Each lane still adds its own output's terms from +0 in
// ascending t, one rounding per product and one per sum.

// Accumulator vectors in registers (12 of the 16 vector registers of
// 4 lanes, 24 of the 32 of 8 lanes; a multiple of kLanes, for the
// transposes), taps per group (four: with 8 lanes the accumulators, the
// taps and a window take 29 registers, and each window loaded serves four
// multiply-adds, about 4 % faster than two at 1e5 x 1001 taps, as fast or
// a little faster with 4 lanes, where a tap stays in memory), outputs per
// lane (a multiple of kRegisterVectors), taps per pass over the panel (so
// that the panel stays in the first-level cache).
constexpr int kRegisterVectors = 3 * kLanes;
// Loops over the accumulators unrolled whole, so that they stay in
// registers (the pragma takes a literal): 16 suits the 4-lane build best,
// and 32 covers 24 accumulators.
#if TOLMAVEN_LANES == 4
#define TOLMAVEN_UNROLL_ACCUMULATORS _Pragma("GCC unroll 16")
#else
#define TOLMAVEN_UNROLL_ACCUMULATORS _Pragma("GCC unroll 32")
#endif
constexpr int kGroup = 4;
constexpr int kSpan = (kLanes == 4 ? 21 : 10) * kRegisterVectors;
constexpr int kTapPass = 256;
// Outputs per lane of the panels near the ends of the convolution, where
// outputs' terms differ, and the shared terms below which those outputs go
// by blocks instead.
constexpr std::ptrdiff_t kEdgeSpan = 3 * kRegisterVectors;
constexpr std::ptrdiff_t kPanelTerms = 256;

// For each run of kRegisterVectors accumulators from sum[v0]: into
// registers (from +0 instead with from_zero, set here: zeros stored by the
// caller's narrower code would make each first load here wait for two
// stores), add_terms(a, v0) adds their terms, and back. Whether any sum is
// NaN.
template <typename AddTerms>
inline __attribute__((always_inline)) bool panel_accumulators(Lanes* sum, int vectors,
                                                              bool from_zero,
                                                              AddTerms add_terms) {
  Lanes zero;
  broadcast(zero, 0.0);
  // A zero unless a sum is NaN (or infinite, which only asks for a
  // closer look).
  Lanes probe = zero;
  for (int v0 = 0; v0 < vectors; v0 += kRegisterVectors) {
    Lanes a[kRegisterVectors];
TOLMAVEN_UNROLL_ACCUMULATORS
    for (int v = 0; v < kRegisterVectors; ++v) {
      if (from_zero) {
        a[v] = zero;
      } else {
        a[v] = sum[v0 + v];
      }
    }
    add_terms(a, v0);
TOLMAVEN_UNROLL_ACCUMULATORS
    for (int v = 0; v < kRegisterVectors; ++v) {
      probe = probe + a[v] * zero;
      sum[v0 + v] = a[v];
    }
  }
  return any_nan(probe);
}

// sum[v] = sum[v] + c[t] * w[v - t] for t = 0 .. taps - 1 in order, v =
// 0 .. vectors - 1 (a multiple of kRegisterVectors), with each tap c[t]
// in every lane; w[-taps + 1 .. vectors - 1] are read. With from_zero the
// sums start from +0 instead. Returns whether any sum is NaN.
bool add_panel_terms(Lanes* sum, const Lanes* w, const Lanes* c, int taps,
                     int vectors, bool from_zero) {
  return panel_accumulators(sum, vectors, from_zero, [=](Lanes (&a)[kRegisterVectors], int v0)
                                                         __attribute__((always_inline)) {
    const Lanes* wv = w + v0;
    int t = 0;
    for (; t + kGroup <= taps; t += kGroup) {
      // Each group loads its windows afresh: carrying them over from the
      // last group instead would leave too few registers for the
      // accumulators.
      asm volatile("" ::: "memory");
      Lanes tap[kGroup];
#pragma GCC unroll 4
      for (int g = 0; g < kGroup; ++g) tap[g] = c[t + g];
      // Window d - t feeds tap t + g of accumulator d + g; going down in
      // d, each accumulator meets its taps in ascending order.
TOLMAVEN_UNROLL_ACCUMULATORS
      for (int d = kRegisterVectors - 1; d > -kGroup; --d) {
        const Lanes xw = wv[d - t];
#pragma GCC unroll 4
        for (int g = 0; g < kGroup; ++g) {
          const int v = d + g;
          if (v >= 0 && v < kRegisterVectors) a[v] = a[v] + tap[g] * xw;
        }
      }
    }
    for (; t < taps; ++t) {
      const Lanes tap = c[t];
TOLMAVEN_UNROLL_ACCUMULATORS
      for (int v = 0; v < kRegisterVectors; ++v) a[v] = a[v] + tap * wv[v - t];
    }
  });
}

// The same for the panel of a decimated phase, whose accumulator v takes
// its term t from w[v * D - t]: every term reads a window of its own, each
// loaded aligned, as a window serves tap t of accumulator v and tap t + D
// of accumulator v + 1, which that accumulator must add later than t + 1.
bool add_strided_panel_terms(Lanes* sum, const Lanes* w, const Lanes* c,
                             int taps, int vectors, int D, bool from_zero) {
  return panel_accumulators(sum, vectors, from_zero, [=](Lanes (&a)[kRegisterVectors], int v0)
                                                         __attribute__((always_inline)) {
    const Lanes* wv = w + v0 * D;
    for (int t = 0; t < taps; ++t) {
      const Lanes tap = c[t];
TOLMAVEN_UNROLL_ACCUMULATORS
      for (int v = 0; v < kRegisterVectors; ++v) a[v] = a[v] + tap * wv[v * D - t];
    }
  });
}

// tap[t] = c[t * step] in every lane, t = 0 .. count - 1, with the stores
// as wide as the loads that read them.
void broadcast_taps(Lanes* tap, const double* c, std::ptrdiff_t step, int count) {
  for (int t = 0; t < count; ++t) broadcast(tap[t], c[t * step]);
}

// The transpose of the kLanes x kLanes doubles in r (rows) into o: pairs
// of rows interleaved, then pairs of those, lanes two and (with 8 lanes)
// four apart.
#if TOLMAVEN_LANES == 4
inline void transpose(Lanes* o, const Lanes* r) {
  const Lanes t0 = TOLMAVEN_SHUFFLE(r[0], r[1], 0, 4, 2, 6);
  const Lanes t1 = TOLMAVEN_SHUFFLE(r[0], r[1], 1, 5, 3, 7);
  const Lanes t2 = TOLMAVEN_SHUFFLE(r[2], r[3], 0, 4, 2, 6);
  const Lanes t3 = TOLMAVEN_SHUFFLE(r[2], r[3], 1, 5, 3, 7);
  o[0] = TOLMAVEN_SHUFFLE(t0, t2, 0, 1, 4, 5);
  o[1] = TOLMAVEN_SHUFFLE(t1, t3, 0, 1, 4, 5);
  o[2] = TOLMAVEN_SHUFFLE(t0, t2, 2, 3, 6, 7);
  o[3] = TOLMAVEN_SHUFFLE(t1, t3, 2, 3, 6, 7);
}
#else
inline void transpose(Lanes* o, const Lanes* r) {
  Lanes a[8], b[8];
#pragma GCC unroll 4
  for (int k = 0; k < 8; k += 2) {
    a[k] = TOLMAVEN_SHUFFLE(r[k], r[k + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    a[k + 1] = TOLMAVEN_SHUFFLE(r[k], r[k + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
#pragma GCC unroll 2
  for (int k = 0; k < 8; k += 4) {
    b[k] = TOLMAVEN_SHUFFLE(a[k], a[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    b[k + 1] = TOLMAVEN_SHUFFLE(a[k + 1], a[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    b[k + 2] = TOLMAVEN_SHUFFLE(a[k], a[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    b[k + 3] = TOLMAVEN_SHUFFLE(a[k + 1], a[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    o[k] = TOLMAVEN_SHUFFLE(b[k], b[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    o[k + 4] = TOLMAVEN_SHUFFLE(b[k], b[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}
#endif

// The transpose of the rows of kLanes doubles at row, row + stride, row +
// 2 * stride, ...: o_k holds element k of every row. The loops over lanes
// here and in transpose() are unrolled whole, so that the rows stay in
// registers.
inline void load_transposed(Lanes* o, const double* row, std::ptrdiff_t stride) {
  Lanes r[kLanes];
#pragma GCC unroll 8
  for (int i = 0; i < kLanes; ++i) load(r[i], row + i * stride);
  transpose(o, r);
}

// Rows 0 .. rows - 1 of a panel whose lanes are span samples apart:
// lane i of row r is channel ch of sample first + i * span + r of x (n
// samples of E doubles), +0 where that sample does not exist.
struct PanelRows {
  const double* x;
  std::ptrdiff_t n;
  std::ptrdiff_t E;
  std::ptrdiff_t ch;
  std::ptrdiff_t first;
  std::ptrdiff_t span;
  std::ptrdiff_t rows;
};

void fill_panel(Lanes* panel, const PanelRows& p) {
  const std::ptrdiff_t last_lane = (kLanes - 1) * p.span;
  for (std::ptrdiff_t r = 0; r < p.rows; r += kLanes) {
    const std::ptrdiff_t u = p.first + r;
    if (p.E == 1 && r + kLanes <= p.rows && u >= 0 && u + last_lane + kLanes <= p.n) {
      load_transposed(panel + r, p.x + u, p.span);
      continue;
    }
    for (std::ptrdiff_t k = r; k < std::min(r + kLanes, p.rows); ++k) {
      for (int i = 0; i < kLanes; ++i) {
        const std::ptrdiff_t sample = p.first + i * p.span + k;
        panel[k][i] = sample >= 0 && sample < p.n ? p.x[sample * p.E + p.ch] : 0.0;
      }
    }
  }
}

// The panel sums sum[0 .. span - 1] out to outputs j + v + i * span (lane
// i of sum[v]), channel ch.
void put_panel(const Lanes* sum, std::ptrdiff_t span, std::ptrdiff_t j, std::ptrdiff_t ch,
               const Destination& to) {
  double* const out = to.out;
  const std::ptrdiff_t step = to.step;
  if (to.E == 1) {
    for (std::ptrdiff_t v = 0; v < span; v += kLanes) {
      Lanes o[kLanes];
      transpose(o, sum + v);
      if (step == 1) {
        double* y = out + j + v;
        for (int i = 0; i < kLanes; ++i) store(y + i * span, o[i]);
      } else {
        for (int i = 0; i < kLanes; ++i) {
          for (int k = 0; k < kLanes; ++k) out[(j + v + i * span + k) * step] = o[i][k];
        }
      }
    }
  } else {
    for (std::ptrdiff_t v = 0; v < span; ++v) {
      for (int i = 0; i < kLanes; ++i) out[(j + v + i * span) * step + ch] = sum[v][i];
    }
  }
}

void Phase::panel_block(std::ptrdiff_t s, std::ptrdiff_t span, std::ptrdiff_t t_from,
                        std::ptrdiff_t t_to, std::ptrdiff_t s_first, const Destination& to,
                        bool& nan) const {
  // Whole groups of kLanes rows: the last group takes the transposing
  // path too.
  alignas(sizeof(Lanes)) Lanes panel[kSpan + kTapPass - 1 + kLanes];
  alignas(sizeof(Lanes)) Lanes sum[kSpan];
  alignas(sizeof(Lanes)) Lanes tap[kTapPass];
#if defined(__GNUC__)
  {
    // The samples of the next block like it into the cache while this one
    // is summed, so that reading them overlaps the arithmetic.
    const std::ptrdiff_t next = s + kLanes * span;
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(0, at(next) - t_to);
    const std::ptrdiff_t to_sample = std::min(n - 1, at(next + kLanes * span - 1));
    for (std::ptrdiff_t u = from * E; u <= to_sample * E; u += kLineDoubles) {
      __builtin_prefetch(x + u);
    }
  }
#endif
  for (std::ptrdiff_t ch = 0; ch < E; ++ch) {
    // Row r of the panel of a pass over taps t0 .. t0 + pass - 1 holds, in
    // lane i, the sample that term t0 + pass - 1 of output s + i * span + v
    // multiplies, r = v * D.
    bool last_nan = false;  // of the sums after the last pass
    for (std::ptrdiff_t t0 = t_from; t0 <= t_to; t0 += kTapPass) {
      const int pass = static_cast<int>(std::min<std::ptrdiff_t>(kTapPass, t_to - t0 + 1));
      const std::ptrdiff_t rows = (span * D + pass - 1 + kLanes - 1) / kLanes * kLanes;
      fill_panel(panel, PanelRows{x, n, E, ch, at(s) - (t0 + pass - 1), span * D, rows});
      broadcast_taps(tap, c + t0 * c_step, c_step, pass);
      const int vectors = static_cast<int>(span);
      last_nan = D == 1 ? add_panel_terms(sum, panel + pass - 1, tap, pass, vectors,
                                          t0 == t_from)
                        : add_strided_panel_terms(sum, panel + pass - 1, tap, pass,
                                                  vectors, static_cast<int>(D),
                                                  t0 == t_from);
    }
    nan |= last_nan;
    put_panel(sum, span, s - s_first, ch, to);
  }
}

TOLMAVEN_VARIANT_END

#endif
