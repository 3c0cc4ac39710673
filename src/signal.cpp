// Basic signal operations: the unnormalised sinc and the full linear
// convolution.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "chunked.h"
#include "kernels.h"
#include "lanes.h"
#include "r_functions.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

// sinc(x) = sin(x) / x in radians, no factor pi; exactly 1 at x = +-0.
// Every other element, subnormals and NaN included, takes the quotient.
// sin(0) is cheap, so no element needs the rules: sin is called for every
// element and the ones are put in with the quotient.
struct Sinc {
  static constexpr bool kCosines = false;
  static constexpr bool kFactor = false;
  static constexpr bool kFlags = false;

  double sample(double x) const { return formula(*this, x); }

  template <typename V>
  void operands(const V& x, Operands<V>& o) const {
    o.sin_arg = x;
    o.denominator = x;
  }

  template <typename V>
  void value(const Operands<V>& o, const V& sin_v, const V&, V& y) const {
    y = sin_v / o.denominator;
    replace_at_zero(o.denominator, 1.0, y);
  }

  void flags(const Lanes&, const Operands<Lanes>&, LaneMask&) const {}
};

// Full linear convolution, and the phases of upfirdn, are one kind of sum:
// a convolution of x with taps c, decimated by D,
//
//   y[s] = sum over t = lo(s) .. hi(s) of c[t * c_step] * x[s * D + q - t],
//   lo(s) = max(0, s * D + q - n + 1),  hi(s) = min(s * D + q, taps - 1),
//
// for a signal x of n samples of E doubles each (E = 1 real, 2 for the
// interleaved real and imaginary parts of a complex signal), channel by
// channel. conv is D = 1, q = 0, c = h; a phase of upfirdn takes every
// up-th tap. Each y[s] is summed from +0 in ascending t, each product
// rounded before it is added. Outputs are independent, so a block of
// kBlock consecutive doubles of y is computed at once, one SIMD lane per
// double, each lane adding its own terms in that same order. The vector
// loop takes only the t that lie in the range of every output of the
// block; each output adds its other terms (at the ragged ends, where lo
// and hi move with s) one at a time. No element outside an output's own
// range is read or multiplied: 0 * Inf would make a NaN that the plain
// sum never makes.
//
// When both operands of a sum or product are NaN (R's NA is a NaN), x86
// keeps the first one's payload, so the plain sum in R, s <- s + h * x,
// gives the first NA or NaN it meets. The compiler may swap the operands
// of + and *, and does in the loops below; that changes nothing but the
// payload of a NaN result. So every output that comes out NaN is summed
// again one term at a time with the operands' order pinned (exact_output).
//
// The vector loops are compiled for AVX2 and for the baseline.

// Doubles per block: kVectors independent accumulators of kLanes doubles,
// enough additions in flight to keep the floating-point adders busy.
constexpr int kVectors = 8;
constexpr int kBlock = kLanes * kVectors;

// Doubles of the stack buffer that holds a decimated phase's input
// deinterleaved, a chunk of outputs at a time.
constexpr int kStreams = 6144;

// A run of terms of one block, in the order they are added: the
// coefficient and the window (lane 0 of the block) of the first term. The
// windows of a decimated sum lie in D streams of the input, stream b at
// w - b * stride (b counting down from `stream` in the first term): the
// next term's window is one stream down, or after stream 0 back at stream
// D - 1, one sample (E doubles) earlier. With D = 1 every term's window is
// one sample before the last.
struct Terms {
  const double* c;
  R_xlen_t c_step;
  const double* w;
  R_xlen_t count;
  R_xlen_t D;
  R_xlen_t stream;
  R_xlen_t stride;
  R_xlen_t E;
};

// acc[k] = acc[k] + c * w[k] for k = 0 .. kBlock - 1, term after term.
TOLMAVEN_WIDEST_VECTORS
void add_block_terms(double* acc, const Terms& terms) {
  Lanes sum[kVectors];
  std::memcpy(sum, acc, sizeof sum);
  const double* c = terms.c;
  const double* w = terms.w;
  R_xlen_t b = terms.stream;
  const R_xlen_t wrap = (terms.D - 1) * terms.stride - terms.E;
  for (R_xlen_t k = 0; k < terms.count; ++k) {
    Lanes ck;
    broadcast(ck, *c);
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) {
      Lanes xv;
      load(xv, w + v * kLanes);
      sum[v] = sum[v] + ck * xv;
    }
    c += terms.c_step;
    if (b == 0) {
      b = terms.D - 1;
      w += wrap;
    } else {
      --b;
      w -= terms.stride;
    }
  }
  std::memcpy(acc, sum, sizeof sum);
}

// Where a run of outputs goes: output j's E doubles at out + j * step.
struct Destination {
  double* out;
  R_xlen_t step;
  R_xlen_t E;

  bool contiguous() const { return step == E; }

  // The kLanes doubles of v, kLanes / E outputs from output j on.
  void put(R_xlen_t j, const Lanes& v) const {
    if (contiguous()) {
      store(out + j * E, v);
      return;
    }
    double lanes[kLanes];
    store(lanes, v);
    if (E == 1) {
      for (int i = 0; i < kLanes; ++i) out[(j + i) * step] = lanes[i];
    } else {
      for (int i = 0; i < kLanes / 2; ++i) {
        out[(j + i) * step] = lanes[2 * i];
        out[(j + i) * step + 1] = lanes[2 * i + 1];
      }
    }
  }
};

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

// Accumulator vectors in registers, taps per group, outputs per lane (a
// multiple of kRegisterVectors), taps per pass over the panel (so that the
// panel stays in the first-level cache).
constexpr int kRegisterVectors = 12;
constexpr int kGroup = 2;
constexpr int kSpan = 21 * kRegisterVectors;
constexpr int kTapPass = 256;
// Outputs per lane of the panels near the ends of the convolution, where
// outputs' terms differ, and the shared terms below which those outputs go
// by blocks instead.
constexpr R_xlen_t kEdgeSpan = 3 * kRegisterVectors;
constexpr R_xlen_t kPanelTerms = 256;

// Whether a lane of probe is NaN.
inline bool any_nan(const Lanes& probe) {
  return probe[0] != probe[0] || probe[1] != probe[1] || probe[2] != probe[2] ||
         probe[3] != probe[3];
}

// sum[v] = sum[v] + c[t] * w[v - t] for t = 0 .. taps - 1 in order, v =
// 0 .. vectors - 1 (a multiple of kRegisterVectors), with each tap c[t]
// in every lane; w[-taps + 1 .. vectors - 1] are read. With from_zero the
// sums start from +0 instead, set here: zeros stored by the caller's
// narrower code would make each first load here wait for two stores.
// Returns whether any sum is NaN.
TOLMAVEN_WIDEST_VECTORS
bool add_panel_terms(Lanes* sum, const Lanes* w, const Lanes* c, int taps,
                     int vectors, bool from_zero) {
  Lanes zero;
  broadcast(zero, 0.0);
  // A zero unless a sum is NaN (or infinite, which only asks for a
  // closer look).
  Lanes probe = zero;
  for (int v0 = 0; v0 < vectors; v0 += kRegisterVectors) {
    Lanes a[kRegisterVectors];
#pragma GCC unroll 16
    for (int v = 0; v < kRegisterVectors; ++v) {
      if (from_zero) {
        a[v] = zero;
      } else {
        a[v] = sum[v0 + v];
      }
    }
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
#pragma GCC unroll 16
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
#pragma GCC unroll 16
      for (int v = 0; v < kRegisterVectors; ++v) a[v] = a[v] + tap * wv[v - t];
    }
#pragma GCC unroll 16
    for (int v = 0; v < kRegisterVectors; ++v) {
      probe = probe + a[v] * zero;
      sum[v0 + v] = a[v];
    }
  }
  return any_nan(probe);
}

// The same for the panel of a decimated phase, whose accumulator v takes
// its term t from w[v * D - t]: every term reads a window of its own, each
// loaded aligned, as a window serves tap t of accumulator v and tap t + D
// of accumulator v + 1, which that accumulator must add later than t + 1.
TOLMAVEN_WIDEST_VECTORS
bool add_strided_panel_terms(Lanes* sum, const Lanes* w, const Lanes* c,
                             int taps, int vectors, int D, bool from_zero) {
  Lanes zero;
  broadcast(zero, 0.0);
  Lanes probe = zero;
  for (int v0 = 0; v0 < vectors; v0 += kRegisterVectors) {
    Lanes a[kRegisterVectors];
#pragma GCC unroll 16
    for (int v = 0; v < kRegisterVectors; ++v) a[v] = from_zero ? zero : sum[v0 + v];
    const Lanes* wv = w + v0 * D;
    for (int t = 0; t < taps; ++t) {
      const Lanes tap = c[t];
#pragma GCC unroll 16
      for (int v = 0; v < kRegisterVectors; ++v) a[v] = a[v] + tap * wv[v * D - t];
    }
#pragma GCC unroll 16
    for (int v = 0; v < kRegisterVectors; ++v) {
      probe = probe + a[v] * zero;
      sum[v0 + v] = a[v];
    }
  }
  return any_nan(probe);
}

// tap[t] = c[t * step] in every lane, t = 0 .. count - 1, with the stores
// as wide as the loads that read them.
TOLMAVEN_WIDEST_VECTORS
void broadcast_taps(Lanes* tap, const double* c, R_xlen_t step, int count) {
  for (int t = 0; t < count; ++t) broadcast(tap[t], c[t * step]);
}

// The transpose of the 4 x 4 doubles in r0 .. r3 (rows) into o0 .. o3.
#if defined(__clang__)
#define TOLMAVEN_SHUFFLE(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define TOLMAVEN_SHUFFLE(a, b, ...) __builtin_shuffle(a, b, LaneMask{__VA_ARGS__})
#endif
inline void transpose(Lanes& o0, Lanes& o1, Lanes& o2, Lanes& o3, const Lanes& r0,
                      const Lanes& r1, const Lanes& r2, const Lanes& r3) {
  const Lanes t0 = TOLMAVEN_SHUFFLE(r0, r1, 0, 4, 2, 6);
  const Lanes t1 = TOLMAVEN_SHUFFLE(r0, r1, 1, 5, 3, 7);
  const Lanes t2 = TOLMAVEN_SHUFFLE(r2, r3, 0, 4, 2, 6);
  const Lanes t3 = TOLMAVEN_SHUFFLE(r2, r3, 1, 5, 3, 7);
  o0 = TOLMAVEN_SHUFFLE(t0, t2, 0, 1, 4, 5);
  o1 = TOLMAVEN_SHUFFLE(t1, t3, 0, 1, 4, 5);
  o2 = TOLMAVEN_SHUFFLE(t0, t2, 2, 3, 6, 7);
  o3 = TOLMAVEN_SHUFFLE(t1, t3, 2, 3, 6, 7);
}

// Rows 0 .. rows - 1 of a panel whose lanes are span samples apart:
// lane i of row r is channel ch of sample first + i * span + r of x (n
// samples of E doubles), +0 where that sample does not exist.
struct PanelRows {
  const double* x;
  R_xlen_t n;
  R_xlen_t E;
  R_xlen_t ch;
  R_xlen_t first;
  R_xlen_t span;
  R_xlen_t rows;
};

TOLMAVEN_WIDEST_VECTORS
void fill_panel(Lanes* panel, const PanelRows& p) {
  const R_xlen_t last_lane = (kLanes - 1) * p.span;
  for (R_xlen_t r = 0; r < p.rows; r += kLanes) {
    const R_xlen_t u = p.first + r;
    if (p.E == 1 && r + kLanes <= p.rows && u >= 0 && u + last_lane + kLanes <= p.n) {
      const double* xr = p.x + u;
      Lanes r0, r1, r2, r3;
      load(r0, xr);
      load(r1, xr + p.span);
      load(r2, xr + 2 * p.span);
      load(r3, xr + 3 * p.span);
      transpose(panel[r], panel[r + 1], panel[r + 2], panel[r + 3], r0, r1, r2, r3);
      continue;
    }
    for (R_xlen_t k = r; k < std::min(r + kLanes, p.rows); ++k) {
      for (int i = 0; i < kLanes; ++i) {
        const R_xlen_t sample = p.first + i * p.span + k;
        panel[k][i] = sample >= 0 && sample < p.n ? p.x[sample * p.E + p.ch] : 0.0;
      }
    }
  }
}

// The panel sums sum[0 .. span - 1] out to outputs j + v + i * span (lane
// i of sum[v]), channel ch.
TOLMAVEN_WIDEST_VECTORS
void put_panel(const Lanes* sum, R_xlen_t span, R_xlen_t j, R_xlen_t ch,
               const Destination& to) {
  double* const out = to.out;
  const R_xlen_t step = to.step;
  if (to.E == 1) {
    for (R_xlen_t v = 0; v < span; v += kLanes) {
      Lanes o[kLanes];
      transpose(o[0], o[1], o[2], o[3], sum[v], sum[v + 1], sum[v + 2], sum[v + 3]);
      if (step == 1) {
        double* y = out + j + v;
        store(y, o[0]);
        store(y + span, o[1]);
        store(y + 2 * span, o[2]);
        store(y + 3 * span, o[3]);
      } else {
        for (int i = 0; i < kLanes; ++i) {
          for (int k = 0; k < kLanes; ++k) out[(j + v + i * span + k) * step] = o[i][k];
        }
      }
    }
  } else {
    for (R_xlen_t v = 0; v < span; ++v) {
      for (int i = 0; i < kLanes; ++i) out[(j + v + i * span) * step + ch] = sum[v][i];
    }
  }
}

// Filters of at most this many taps keep all of them in registers (as
// many as fit; the rest are read from the stack with each product): their
// outputs with every tap read their windows straight from x, as the
// panels' copying would cost more than their few products.
constexpr int kShortTaps = 16;

// vectors * kLanes doubles (vectors even) of outputs that have every one
// of the taps c[0], c[c_step], ..., c[(taps - 1) * c_step]: double k is
// the sum over t of c[t * c_step] * w[k - t * E], from +0 in ascending t.
struct ShortRun {
  const double* c;
  R_xlen_t c_step;
  const double* w;
  R_xlen_t vectors;
  Destination to;
};

// The vector of outputs from w on, and the next, for M taps over samples
// of E doubles: each its own chain of additions, the windows read straight
// from x.
template <int M, int E>
inline __attribute__((always_inline)) void short_sums(const Lanes* tap,
                                                      const double* w,
                                                      Lanes& sum0, Lanes& sum1) {
  broadcast(sum0, 0.0);
  broadcast(sum1, 0.0);
#pragma GCC unroll 16
  for (int t = 0; t < M; ++t) {
    Lanes x0, x1;
    load(x0, w - t * E);
    load(x1, w + kLanes - t * E);
    sum0 = sum0 + tap[t] * x0;
    sum1 = sum1 + tap[t] * x1;
  }
}

// The short run for M taps over samples of E doubles; whether any output
// is NaN.
template <int M, int E>
inline __attribute__((always_inline)) bool add_all_taps(const ShortRun& run) {
  Lanes tap[M];
  for (int t = 0; t < M; ++t) broadcast(tap[t], run.c[t * run.c_step]);
  Lanes zero;
  broadcast(zero, 0.0);
  // Stays a zero unless an output is NaN (0 * NaN is NaN; so is 0 * Inf,
  // and Inf - Inf, which only ask for a closer look).
  Lanes probe = zero;
  const Destination& to = run.to;
  for (R_xlen_t v = 0; v < run.vectors; v += 2) {
    Lanes sum0, sum1;
    short_sums<M, E>(tap, run.w + v * kLanes, sum0, sum1);
    probe = probe + (sum0 + sum1) * zero;
    if (to.contiguous()) {
      store(to.out + v * kLanes, sum0);
      store(to.out + (v + 1) * kLanes, sum1);
    } else {
      // Copies, so that the sums' own addresses never escape into a call
      // and they stay in registers.
      const Lanes first = sum0, second = sum1;
      to.put(v * kLanes / E, first);
      to.put((v + 1) * kLanes / E, second);
    }
  }
  return any_nan(probe);
}

template <int... M>
struct ShortFilters {
  // add_all_taps<taps>, for taps among M.
  static inline __attribute__((always_inline)) bool run(R_xlen_t taps,
                                                        const ShortRun& r) {
    bool nan = false;
    const bool done[] = {
        (taps == M && (nan = r.to.E == 1 ? add_all_taps<M, 1>(r) : add_all_taps<M, 2>(r),
                       true))...};
    (void)done;
    return nan;
  }
};

TOLMAVEN_WIDEST_VECTORS
bool add_short_filter(R_xlen_t taps, const ShortRun& run) {
  return ShortFilters<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                      16>::run(taps, run);
}

// a + b and a * b, but a's NaN (made quiet, as the hardware makes it)
// when a is NaN: in whichever order the compiler puts the operands, a
// single NaN operand is what the result carries.
inline double first_nan_sum(double a, double b) { return a != a ? a + 0.0 : a + b; }
inline double first_nan_product(double a, double b) { return a != a ? a + 0.0 : a * b; }

// Whether any of y[0 .. n - 1] is NaN.
inline bool any_nan(const double* y, R_xlen_t n) {
  bool nan = false;
  for (R_xlen_t i = 0; i < n; ++i) nan |= y[i] != y[i];
  return nan;
}

struct Phase {
  const double* x;
  R_xlen_t n;
  R_xlen_t E;
  const double* c;
  R_xlen_t c_step;
  R_xlen_t taps;
  R_xlen_t D;
  R_xlen_t q;

  // The sample that term 0 of output s multiplies.
  R_xlen_t at(R_xlen_t s) const { return s * D + q; }
  R_xlen_t lo(R_xlen_t s) const { return std::max<R_xlen_t>(0, at(s) - n + 1); }
  R_xlen_t hi(R_xlen_t s) const { return std::min(at(s), taps - 1); }

  // sum continued with the terms t = t_from .. t_to of channel ch of
  // output s, in order.
  double add_terms(double sum, R_xlen_t s, R_xlen_t ch, R_xlen_t t_from,
                   R_xlen_t t_to) const {
    const double* xs = x + at(s) * E + ch;
    for (R_xlen_t t = t_from; t <= t_to; ++t) {
      sum = sum + c[t * c_step] * xs[-t * E];
    }
    return sum;
  }

  // Output s, all its channels, into y[0 .. E - 1].
  void output(double* y, R_xlen_t s) const {
    for (R_xlen_t ch = 0; ch < E; ++ch) y[ch] = add_terms(0.0, s, ch, lo(s), hi(s));
  }

  // Channel ch of output s with the NaN of the plain sum: the first
  // operand's when both are NaN.
  double exact_output(R_xlen_t s, R_xlen_t ch) const {
    const double* xs = x + at(s) * E + ch;
    double sum = 0.0;
    for (R_xlen_t t = lo(s); t <= hi(s); ++t) {
      sum = first_nan_sum(sum, first_nan_product(c[t * c_step], xs[-t * E]));
    }
    return sum;
  }

  // Outputs s_first .. s_first + count - 1 into `to` (output s_first
  // first). Those that come out NaN are summed again by exact_output.
  void outputs(R_xlen_t s_first, R_xlen_t count, const Destination& to) const {
    if (!sums(s_first, count, to)) return;
    for (R_xlen_t s = s_first; s < s_first + count; ++s) {
      double* y = to.out + (s - s_first) * to.step;
      for (R_xlen_t ch = 0; ch < E; ++ch) {
        if (y[ch] != y[ch]) y[ch] = exact_output(s, ch);
      }
    }
  }

 private:
  // The outputs in any order of the operands (see above); whether any is
  // NaN.
  bool sums(R_xlen_t s_first, R_xlen_t count, const Destination& to) const;

  // The outputs of the block from s0 (kBlock / E of them) into y; the
  // block's shared terms read their windows from the deinterleaved
  // streams of `chunk` when D > 1.
  struct Streams {
    const double* base;  // sample u * D + b of x at base + b * stride + u * E
    R_xlen_t stride;
  };
  void block(double* y, R_xlen_t s0, const Streams& streams) const;
  // One block into `to`, through a stack buffer unless the outputs lie
  // side by side there.
  bool block_to(R_xlen_t s0, R_xlen_t j, const Destination& to,
                const Streams& streams) const;
  Streams deinterleave(R_xlen_t s_first, R_xlen_t count, double* buffer) const;
  // Outputs s .. s + kLanes * span - 1 lanes apart, span a multiple of
  // kRegisterVectors whose panel of span * D + taps rows fits the stack
  // buffer, summed over the terms t_from
  // .. t_to, which must hold all of each output's terms; a term whose
  // sample does not exist multiplies +0 instead, which with a finite tap
  // makes a zero that leaves the sum as it was (from +0 a sum is never
  // -0). Output s_first is the first of `to`; nan is set when an output
  // is NaN.
  void panel_block(R_xlen_t s, R_xlen_t span, R_xlen_t t_from, R_xlen_t t_to,
                   R_xlen_t s_first, const Destination& to, bool& nan) const;
  R_xlen_t chunk_outputs() const;
  bool decimated(R_xlen_t s_begin, R_xlen_t s_end, R_xlen_t s_first,
                 const Destination& to) const;
};

// Every output of the block has the terms t_from .. t_to; each adds its
// own terms below that range one at a time, then all add the shared range
// together, then each its terms above it. Outputs that share no term are
// summed one by one.
void Phase::block(double* y, R_xlen_t s0, const Streams& streams) const {
  const R_xlen_t per_block = kBlock / E;
  const R_xlen_t last = s0 + per_block - 1;
  const R_xlen_t t_from = lo(last);
  const R_xlen_t t_to = hi(s0);
  if (t_from > t_to) {
    for (R_xlen_t k = 0; k < per_block; ++k) output(y + k * E, s0 + k);
    return;
  }
  for (R_xlen_t k = 0; k < kBlock; ++k) {
    y[k] = add_terms(0.0, s0 + k / E, k % E, lo(s0 + k / E), t_from - 1);
  }
  const R_xlen_t e = at(s0) - t_from;  // the first window's sample
  const R_xlen_t b = e % D;
  add_block_terms(y, Terms{c + t_from * c_step, c_step,
                           streams.base + b * streams.stride + (e / D) * E,
                           t_to - t_from + 1, D, b, streams.stride, E});
  if (hi(last) == t_to) return;  // away from the start no term is left
  for (R_xlen_t k = 0; k < kBlock; ++k) {
    y[k] = add_terms(y[k], s0 + k / E, k % E, t_to + 1, hi(s0 + k / E));
  }
}

// Outputs per chunk when D > 1: whole blocks whose samples, deinterleaved
// into D streams, fit the stack buffer; 0 when not one block does.
R_xlen_t Phase::chunk_outputs() const {
  const R_xlen_t per_block = kBlock / E;
  const R_xlen_t samples = kStreams / E - taps - 2 * D;
  return samples < per_block * D ? 0 : samples / D / per_block * per_block;
}

// The samples that the shared terms of outputs s_first .. s_first + count
// - 1 read, from x into D streams in buffer: sample u * D + b of x at
// stream b, position u - u0, so that a block's lanes, D samples apart in
// x, lie side by side.
Phase::Streams Phase::deinterleave(R_xlen_t s_first, R_xlen_t count,
                                   double* buffer) const {
  const R_xlen_t first = std::max<R_xlen_t>(0, at(s_first) - (taps - 1));
  const R_xlen_t last = std::min(n - 1, at(s_first + count - 1));
  const R_xlen_t u0 = first / D;
  const R_xlen_t stride = (last / D - u0 + 1) * E;
  for (R_xlen_t b = 0; b < D; ++b) {
    // Stream b's samples u * D + b from first to last.
    const R_xlen_t u_from = first / D + (first % D > b);
    const R_xlen_t u_to = last / D - (last % D < b);
    double* to = buffer + b * stride - u0 * E;
    const double* from = x + b * E;
    if (E == 1) {
      for (R_xlen_t u = u_from; u <= u_to; ++u) to[u] = from[u * D];
    } else {
      for (R_xlen_t u = u_from; u <= u_to; ++u) {
        to[2 * u] = from[2 * u * D];
        to[2 * u + 1] = from[2 * u * D + 1];
      }
    }
  }
  return Streams{buffer - u0 * E, stride};
}

bool Phase::block_to(R_xlen_t s0, R_xlen_t j, const Destination& to,
                     const Streams& streams) const {
  if (to.contiguous()) {
    double* y = to.out + j * E;
    block(y, s0, streams);
    return any_nan(y, kBlock);
  }
  double y[kBlock];
  block(y, s0, streams);
  for (R_xlen_t v = 0; v < kBlock; v += kLanes) {
    Lanes lanes;
    load(lanes, y + v);
    to.put(j + v / E, lanes);
  }
  return any_nan(y, kBlock);
}

void Phase::panel_block(R_xlen_t s, R_xlen_t span, R_xlen_t t_from,
                        R_xlen_t t_to, R_xlen_t s_first, const Destination& to,
                        bool& nan) const {
  // Whole groups of kLanes rows: the last group takes the transposing
  // path too.
  alignas(sizeof(Lanes)) Lanes panel[kSpan + kTapPass - 1 + kLanes];
  alignas(sizeof(Lanes)) Lanes sum[kSpan];
  alignas(sizeof(Lanes)) Lanes tap[kTapPass];
  for (R_xlen_t ch = 0; ch < E; ++ch) {
    // Row r of the panel of a pass over taps t0 .. t0 + pass - 1 holds, in
    // lane i, the sample that term t0 + pass - 1 of output s + i * span + v
    // multiplies, r = v * D.
    bool last_nan = false;  // of the sums after the last pass
    for (R_xlen_t t0 = t_from; t0 <= t_to; t0 += kTapPass) {
      const int pass = static_cast<int>(std::min<R_xlen_t>(kTapPass, t_to - t0 + 1));
      const R_xlen_t rows = (span * D + pass - 1 + kLanes - 1) / kLanes * kLanes;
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

bool Phase::sums(R_xlen_t s_first, R_xlen_t count, const Destination& to) const {
  const R_xlen_t per_block = kBlock / E;
  const R_xlen_t end = s_first + count;
  if (taps == 0) {
    for (R_xlen_t s = 0; s < count; ++s) std::fill_n(to.out + s * to.step, E, 0.0);
    return false;
  }
  bool nan = false;
  R_xlen_t s = s_first;
  if (D == 1) {
    // Outputs from `full` to `full_end` - 1 have every tap.
    const R_xlen_t full = std::max(s_first, taps - 1 - q);
    const R_xlen_t full_end = std::min(end, n - q);
    const Streams in_place{x, 0};
    constexpr R_xlen_t kFew = kLanes * kRegisterVectors;
    bool finite_taps = true;
    for (R_xlen_t t = 0; t < taps; ++t) finite_taps &= std::isfinite(c[t * c_step]);
    while (s + per_block <= end) {
      if (taps <= kShortTaps && s >= full && (full_end - s) * E >= 2 * kLanes) {
        // Pairs of whole vectors of outputs with every tap.
        const R_xlen_t vectors = (full_end - s) * E / kLanes / 2 * 2;
        const Destination rest{to.out + (s - s_first) * to.step, to.step, E};
        nan |= add_short_filter(taps, ShortRun{c, c_step, x + at(s) * E, vectors, rest});
        s += vectors * kLanes / E;
        continue;
      }
      if (s >= full && full_end - s >= kFew) {
        // Outputs with every tap, as many as fit the panel.
        const R_xlen_t span = std::min<R_xlen_t>(
            kSpan, (full_end - s) / kFew * kRegisterVectors);
        panel_block(s, span, 0, taps - 1, s_first, to, nan);
        s += kLanes * span;
        continue;
      }
      // Near the ends, with finite taps, kEdgeSpan * kLanes outputs at a
      // time over the terms any of them has, when they share enough.
      const R_xlen_t edge = s + kLanes * kEdgeSpan - 1;
      if (finite_taps && edge < end && hi(s) - lo(edge) >= kPanelTerms) {
        panel_block(s, kEdgeSpan, lo(s), hi(edge), s_first, to, nan);
        s += kLanes * kEdgeSpan;
        continue;
      }
      nan |= block_to(s, s - s_first, to, in_place);
      s += per_block;
    }
    for (; s < end; ++s) {
      double* y = to.out + (s - s_first) * to.step;
      output(y, s);
      nan |= any_nan(y, E);
    }
    return nan;
  }
  // Decimated: the outputs with every tap, from `full` to `full_end` - 1,
  // go by panels of real samples where they fill one.
  const R_xlen_t first_full = taps - 1 - q <= 0 ? 0 : (taps - 1 - q + D - 1) / D;
  const R_xlen_t full = std::min(end, std::max(s_first, first_full));
  const R_xlen_t full_end =
      n - 1 - q < 0 ? full : std::max(full, std::min(end, (n - 1 - q) / D + 1));
  const R_xlen_t pass = std::min<R_xlen_t>(kTapPass, taps);
  const R_xlen_t span =
      (kSpan + kTapPass - pass) / D / kRegisterVectors * kRegisterVectors;
  if (E > 1 || span == 0) return decimated(s_first, end, s_first, to);
  nan = decimated(s_first, full, s_first, to);
  for (s = full; full_end - s >= kLanes * span; s += kLanes * span) {
    panel_block(s, span, 0, taps - 1, s_first, to, nan);
  }
  return decimated(s, end, s_first, to) || nan;
}

// Outputs s_begin .. s_end - 1 of a decimated phase, into `to` from output
// s_first: blocks over the input deinterleaved a chunk at a time, then
// one by one.
bool Phase::decimated(R_xlen_t s_begin, R_xlen_t s_end, R_xlen_t s_first,
                      const Destination& to) const {
  const R_xlen_t per_block = kBlock / E;
  bool nan = false;
  R_xlen_t s = s_begin;
  if (const R_xlen_t chunk = chunk_outputs()) {
    double buffer[kStreams];
    for (; s + per_block <= s_end; s += chunk) {
      const R_xlen_t size = std::min(chunk, (s_end - s) / per_block * per_block);
      const Streams streams = deinterleave(s, size, buffer);
      for (R_xlen_t k = 0; k < size; k += per_block) {
        nan |= block_to(s + k, s + k - s_first, to, streams);
      }
      if (size < chunk) {
        s += size;
        break;
      }
    }
  }
  for (; s < s_end; ++s) {
    double* y = to.out + (s - s_first) * to.step;
    output(y, s);
    nan |= any_nan(y, E);
  }
  return nan;
}

}  // namespace

namespace {

// Outputs of each phase per window of upfirdn's outputs, and outputs per
// stack buffer when complex parts are combined.
constexpr R_xlen_t kWindow = 1024;
constexpr R_xlen_t kPart = 2048;

R_xlen_t gcd(R_xlen_t a, R_xlen_t b) {
  while (b != 0) {
    const R_xlen_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// The smallest s with s * d >= a, for d > 0 and any a >= -d.
R_xlen_t ceil_div(R_xlen_t a, R_xlen_t d) { return a <= 0 ? 0 : (a + d - 1) / d; }

// upfirdn with real taps: coefficient j at c[j * c_step] for j < m, over a
// signal of n samples of E doubles. Output k sums the products with the
// samples (k * down - j) / up that are whole and exist. With g the
// greatest common divisor of up and down, outputs k and k + up / g share
// the phase r = (k * down) mod up, so the outputs k0 + s * up / g of one
// phase are a convolution of x with the taps r, r + up, ..., decimated by
// down / g (a Phase). Sizes fit in R_xlen_t: see Multirate.
struct Upfirdn {
  const double* x;
  R_xlen_t n;
  R_xlen_t E;
  const double* c;
  R_xlen_t c_step;
  R_xlen_t m;
  R_xlen_t up;
  R_xlen_t down;

  // The outputs k0 + s * up / g, for k0 below the result's length.
  Phase phase(R_xlen_t k0) const {
    const R_xlen_t r = (k0 * down) % up;
    const R_xlen_t taps = r < m ? (m - 1 - r) / up + 1 : 0;
    return Phase{x, n, E, c + r * c_step, up * c_step, taps,
                 down / gcd(up, down), (k0 * down - r) / up};
  }

  // Outputs first .. first + count - 1 into out[0 .. count * E - 1], a
  // window of outputs at a time, so that each phase's writes to every
  // U-th output find the window's lines in the cache.
  void outputs(R_xlen_t first, R_xlen_t count, double* out) const {
    const R_xlen_t U = up / gcd(up, down);
    if (U == 1) {
      phase(0).outputs(first, count, Destination{out, E, E});
      return;
    }
    const R_xlen_t window = std::min<R_xlen_t>(U, R_XLEN_T_MAX / kWindow) * kWindow;
    const R_xlen_t end = first + count;
    for (R_xlen_t k = first; k < end; k += std::min(window, end - k)) {
      const R_xlen_t k_end = std::min(end, k + window);
      // Only the phases with outputs in the window: at most k_end - k of
      // them, whatever U is.
      for (R_xlen_t i = 0; i < U && i < k_end - k; ++i) {
        const R_xlen_t k0 = (k + i) % U;
        const R_xlen_t s_first = ceil_div(k - k0, U);
        const R_xlen_t s_count = ceil_div(k_end - k0, U) - s_first;
        if (s_count <= 0) continue;
        phase(k0).outputs(s_first, s_count,
                          Destination{out + (k0 + s_first * U - first) * E, U * E, E});
      }
    }
  }
};

// upfirdn's sizes as R_xlen_t: up and down as given where the result
// depends on them, else cut down to values that give the same result, so
// that every index computed fits (k * down stays below (n - 1) * up + m).
// ok is false where tolmaven::upfirdn_length() finds the result too long.
struct Multirate {
  bool ok;
  R_xlen_t up;
  R_xlen_t down;
  R_xlen_t length;

  Multirate(std::size_t n, std::size_t m, double up_value, double down_value)
      : ok(true), up(1), down(1), length(0) {
    if (n == 0) return;
    // Above 2^62 an up or down gives the verdict and length that 2^62 gives.
    const auto whole = [](double v) {
      return static_cast<std::size_t>(std::min(v, 0x1p62));
    };
    ok = tolmaven::upfirdn_length(n, m, whole(up_value), whole(down_value)) !=
         std::size_t(-1);
    if (!ok) return;
    // With one sample only the j = k * down meet it, whatever up is above m.
    const double samples = static_cast<double>(n) - 1;
    const double span = n == 1 ? static_cast<double>(m)
                               : samples * up_value + static_cast<double>(m);
    up = static_cast<R_xlen_t>(
        n == 1 ? std::min(up_value, std::max(1.0, span)) : up_value);
    // With down >= span only output 0 exists.
    down = static_cast<R_xlen_t>(std::min(down_value, std::max(1.0, span)));
    const R_xlen_t total =
        static_cast<R_xlen_t>(n - 1) * up + static_cast<R_xlen_t>(m);
    length = total / down + (total % down != 0);
  }
};

// upfirdn of a real or complex signal with real or complex taps, outputs
// first .. first + count - 1 into out (complex outputs as (re, im) pairs).
// Complex taps take four real sums, each the plain sum from +0: re =
// sum(h_re x_re) - sum(h_im x_im), im = sum(h_re x_im) + sum(h_im x_re);
// the second pass goes through a stack buffer a chunk at a time.
void multirate(const double* x, R_xlen_t n, bool x_complex, const double* h,
               R_xlen_t m, bool h_complex, const Multirate& rate,
               R_xlen_t first, R_xlen_t count, double* out) {
  const R_xlen_t E = x_complex ? 2 : 1;
  const R_xlen_t h_step = h_complex ? 2 : 1;
  const Upfirdn re_taps{x, n, E, h, h_step, m, rate.up, rate.down};
  if (!h_complex) {
    re_taps.outputs(first, count, out);
    return;
  }
  const Upfirdn im_taps{x, n, E, h + 1, h_step, m, rate.up, rate.down};
  const R_xlen_t chunk = kPart / 2;
  double part[kPart];
  for (R_xlen_t k = first; k < first + count; k += chunk) {
    const R_xlen_t size = std::min(chunk, first + count - k);
    double* y = out + (k - first) * 2;
    if (x_complex) {
      // (sum(h_re x_re), sum(h_re x_im)) in y, (sum(h_im x_re),
      // sum(h_im x_im)) in part.
      re_taps.outputs(k, size, y);
      im_taps.outputs(k, size, part);
      for (R_xlen_t i = 0; i < size; ++i) {
        y[2 * i] = y[2 * i] - part[2 * i + 1];
        y[2 * i + 1] = first_nan_sum(y[2 * i + 1], part[2 * i]);
      }
    } else {
      re_taps.outputs(k, size, part);
      im_taps.outputs(k, size, part + size);
      for (R_xlen_t i = 0; i < size; ++i) {
        y[2 * i] = part[i];
        y[2 * i + 1] = part[size + i];
      }
    }
  }
}

}  // namespace

namespace kernel {

void sinc(const double* x, std::size_t n, double* out) noexcept {
  evaluate(Sinc(), x, out, static_cast<R_xlen_t>(n));
}

// How many of the outputs first .. first + count - 1 lie inside a result
// of `length` elements: the rest are zeros, and first + count is never
// computed, so no index wraps around.
static std::size_t outputs_inside(std::size_t length, std::size_t first, std::size_t count) {
  return first < length ? std::min(count, length - first) : 0;
}

void conv(const double* x, std::size_t n, const double* h, std::size_t m,
          std::size_t first, std::size_t count, double* out) noexcept {
  const std::size_t inside = outputs_inside(conv_length(n, m), first, count);
  const Phase c{x, static_cast<R_xlen_t>(n), 1, h, 1, static_cast<R_xlen_t>(m), 1, 0};
  c.outputs(static_cast<R_xlen_t>(first), static_cast<R_xlen_t>(inside),
            Destination{out, 1, 1});
  std::fill(out + inside, out + count, 0.0);
}

std::size_t upfirdn_length(std::size_t n, std::size_t m, double up,
                           double down) noexcept {
  const Multirate rate(n, m, up, down);
  return rate.ok ? rate.length : std::size_t(-1);
}

bool upfirdn(const double* x, std::size_t n, bool x_complex, const double* h,
             std::size_t m, bool h_complex, double up, double down,
             std::size_t first, std::size_t count, double* out) noexcept {
  if (!(up >= 1 && down >= 1)) return false;
  const Multirate rate(n, m, std::floor(up), std::floor(down));
  if (!rate.ok) return false;
  const std::size_t inside = outputs_inside(rate.length, first, count);
  multirate(x, static_cast<R_xlen_t>(n), x_complex, h, static_cast<R_xlen_t>(m),
            h_complex, rate, static_cast<R_xlen_t>(first),
            static_cast<R_xlen_t>(inside), out);
  const std::size_t E = x_complex || h_complex ? 2 : 1;
  std::fill(out + inside * E, out + count * E, 0.0);
  return true;
}

bool upfirdn(const double* x, std::size_t n, const double* h, std::size_t m,
             std::size_t up, std::size_t down, std::size_t first,
             std::size_t count, double* out) noexcept {
  return upfirdn(x, n, false, h, m, false, static_cast<double>(up),
                 static_cast<double>(down), first, count, out);
}

}  // namespace kernel

namespace {

// Elements per range of sinc between two checks for an interrupt, and
// multiply-adds per range of conv and upfirdn: about a millisecond of work
// each.
constexpr R_xlen_t kSincRange = 131072;
constexpr R_xlen_t kConvWork = R_xlen_t(1) << 24;

// The double or complex elements of a plain vector, as doubles.
double* doubles_of(SEXP v) {
  return TYPEOF(v) == CPLXSXP ? reinterpret_cast<double*>(COMPLEX(v)) : REAL(v);
}

// The shape of upfirdn's result: len rows for each of cols columns of x,
// a matrix with x's column names when matrix is set.
struct ResultShape {
  SEXP x;
  SEXPTYPE type;
  R_xlen_t len;
  R_xlen_t cols;
  bool matrix;
};

// The result vector with its dim and dimnames, for Rcpp::unwindProtect:
// each allocation here may raise an R error.
SEXP new_result(void* data) {
  const ResultShape& shape = *static_cast<ResultShape*>(data);
  SEXP out = PROTECT(Rf_allocVector(shape.type, shape.len * shape.cols));
  if (shape.matrix) {
    SEXP dim = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = static_cast<int>(shape.len);
    INTEGER(dim)[1] = static_cast<int>(shape.cols);
    Rf_setAttrib(out, R_DimSymbol, dim);
    SEXP names = Rf_getAttrib(shape.x, R_DimNamesSymbol);
    if (names != R_NilValue && VECTOR_ELT(names, 1) != R_NilValue) {
      SEXP kept = PROTECT(Rf_allocVector(VECSXP, 2));
      SET_VECTOR_ELT(kept, 1, VECTOR_ELT(names, 1));
      Rf_setAttrib(out, R_DimNamesSymbol, kept);
      UNPROTECT(1);
    }
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return out;
}

}  // namespace

// Every call into R here that may raise an R error runs under the unwind
// protection, so a failed allocation or an interrupt unwinds the callers'
// C++ frames (a native client's among them) as Rcpp::LongjumpException.
SEXP upfirdn_values(SEXP x, SEXP h, double up, double down, bool by_column) {
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const R_xlen_t cols = matrix ? Rf_ncols(x) : 1;
  const std::size_t length = kernel::upfirdn_length(rows, Rf_xlength(h), up, down);
  if (length == std::size_t(-1) ||
      static_cast<double>(length) * cols > static_cast<double>(R_XLEN_T_MAX) ||
      (matrix && length > static_cast<std::size_t>(INT_MAX))) {
    return R_NilValue;
  }
  return upfirdn_range_values(x, h, up, down, by_column, 0,
                              static_cast<R_xlen_t>(length));
}

SEXP upfirdn_range_values(SEXP x, SEXP h, double up, double down,
                          bool by_column, R_xlen_t first, R_xlen_t count) {
  const bool x_complex = TYPEOF(x) == CPLXSXP;
  const bool h_complex = TYPEOF(h) == CPLXSXP;
  const bool matrix = by_column && Rf_isMatrix(x);
  const R_xlen_t rows = matrix ? Rf_nrows(x) : Rf_xlength(x);
  const R_xlen_t cols = matrix ? Rf_ncols(x) : 1;
  const R_xlen_t m = Rf_xlength(h);
  ResultShape shape{x, static_cast<SEXPTYPE>(x_complex || h_complex ? CPLXSXP : REALSXP),
                    count, cols, matrix};
  Rcpp::Shield<SEXP> out(Rcpp::unwindProtect(new_result, &shape));
  const double* xs = doubles_of(x);
  const double* hs = doubles_of(h);
  double* y = doubles_of(out);
  const R_xlen_t x_doubles = x_complex ? 2 : 1;
  const R_xlen_t y_doubles = x_complex || h_complex ? 2 : 1;
  // Outputs per range: each takes about m / up products per double it
  // holds, twice that with complex taps.
  const double work = std::ceil(m / up) * y_doubles * (h_complex ? 2 : 1);
  const R_xlen_t per_range = std::max<R_xlen_t>(
      kBlock, static_cast<R_xlen_t>(kConvWork / std::max(1.0, work)));
  in_ranges(count * cols, per_range, [=](R_xlen_t at, R_xlen_t size) {
    // The range may cross from one column into the next.
    while (size > 0) {
      const R_xlen_t col = at / count;
      const R_xlen_t k = at % count;
      const R_xlen_t run = std::min(size, count - k);
      kernel::upfirdn(xs + col * rows * x_doubles, rows, x_complex, hs, m,
                      h_complex, up, down, first + k, run, y + at * y_doubles);
      at += run;
      size -= run;
    }
  });
  return out;
}

namespace native {

Rcpp::NumericVector upfirdn(Rcpp::NumericVector x, Rcpp::NumericVector h,
                            int up, int down) {
  if (up < 1 || down < 1) {
    throw Rcpp::exception("upfirdn: `up` and `down` must be at least 1", false);
  }
  if (h.size() == 0) {
    throw Rcpp::exception("upfirdn: `h` must have at least one tap", false);
  }
  SEXP out = upfirdn_values(materialized(x), materialized(h), up, down, false);
  if (out == R_NilValue) {
    throw Rcpp::exception("upfirdn: the result would be too long for R", false);
  }
  return Rcpp::NumericVector(out);
}

}  // namespace native
}  // namespace tolmaven

Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const R_xlen_t n = x.size();
  Rcpp::NumericVector out = tolmaven::unfilled(n);
  const double* in = x.begin();
  double* values = out.begin();
  tolmaven::in_ranges(n, tolmaven::kSincRange,
                      [=](R_xlen_t first, R_xlen_t count) {
                        tolmaven::kernel::sinc(in + first, count, values + first);
                      });
  return out;
}

Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  const R_xlen_t n = x.size();
  const R_xlen_t m = h.size();
  const R_xlen_t len = (n == 0 && m == 0) ? 0 : n + m - 1;
  Rcpp::NumericVector out = tolmaven::unfilled(len);
  // Whole blocks of outputs per range, about kConvWork multiply-adds.
  const R_xlen_t per_range =
      std::max<R_xlen_t>(1, tolmaven::kConvWork / std::max<R_xlen_t>(m, 1) /
                                tolmaven::kBlock) * tolmaven::kBlock;
  const double* xs = x.begin();
  const double* hs = h.begin();
  double* y = out.begin();
  tolmaven::in_ranges(len, per_range, [=](R_xlen_t first, R_xlen_t count) {
    tolmaven::kernel::conv(xs, n, hs, m, first, count, y + first);
  });
  return out;
}
