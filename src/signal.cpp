// Basic signal operations: the unnormalised sinc and the full linear
// convolution.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chunked.h"
#include "kernels.h"
#include "lanes.h"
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

// Full linear convolution: the result has n + m - 1 elements, none when
// both inputs are empty; one empty input gives length(other) - 1 zeros and
// reads nothing.
//
//   y[i] = sum over j = lo(i) .. hi(i) of h[j] * x[i - j],
//   lo(i) = max(0, i - n + 1),  hi(i) = min(i, m - 1),
//
// each y[i] summed from +0 in ascending j, each product rounded before it
// is added. Outputs are independent, so a block of consecutive outputs is
// computed at once, one SIMD lane per output, each lane adding its own
// terms in that same order. The vector loop takes only the j that lie in
// the range of every output of the block; each output adds its other terms
// (at the ragged ends, where lo and hi move with i) one at a time. No
// element outside an output's own range is read or multiplied: 0 * Inf
// would make a NaN that the plain sum never makes.
// The vector loop is compiled for AVX2 and for the baseline.

// Outputs per block: kVectors independent accumulators of kLanes doubles,
// enough additions in flight to keep the floating-point adders busy.
constexpr int kVectors = 8;
constexpr int kBlock = kLanes * kVectors;

struct Convolution {
  const double* x;
  const double* h;
  R_xlen_t n;
  R_xlen_t m;

  R_xlen_t lo(R_xlen_t i) const { return std::max<R_xlen_t>(0, i - n + 1); }
  R_xlen_t hi(R_xlen_t i) const { return std::min(i, m - 1); }

  // sum continued with the terms j = j_from .. j_to of output i, in order.
  double add_terms(double sum, R_xlen_t i, R_xlen_t j_from,
                   R_xlen_t j_to) const {
    for (R_xlen_t j = j_from; j <= j_to; ++j) sum += h[j] * x[i - j];
    return sum;
  }

  double output(R_xlen_t i) const { return add_terms(0.0, i, lo(i), hi(i)); }

  // Outputs i0 .. i0 + kBlock - 1 into y[0 .. kBlock - 1].
  void block(double* y, R_xlen_t i0) const;
};

// acc[k] += h[j] * x[i0 + k - j] for k = 0 .. kBlock - 1 and j = j_from ..
// j_to in ascending order; every such x[i0 + k - j] must exist.
TOLMAVEN_WIDEST_VECTORS
void add_block_terms(double* acc, const double* x, const double* h,
                     R_xlen_t i0, R_xlen_t j_from, R_xlen_t j_to) {
  Lanes sum[kVectors];
  std::memcpy(sum, acc, sizeof sum);
  for (R_xlen_t j = j_from; j <= j_to; ++j) {
    const double* xj = x + (i0 - j);
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) {
      Lanes xv;
      load(xv, xj + v * kLanes);
      sum[v] += h[j] * xv;
    }
  }
  std::memcpy(acc, sum, sizeof sum);
}

// Every output of the block has the terms
// j_from .. j_to; each adds its own terms below that range one at a time,
// then all add the shared range together, then each its terms above it.
// Outputs that share no term are summed one by one.
void Convolution::block(double* y, R_xlen_t i0) const {
  const R_xlen_t last = i0 + kBlock - 1;
  const R_xlen_t j_from = lo(last);
  const R_xlen_t j_to = hi(i0);
  if (j_from > j_to) {
    for (int k = 0; k < kBlock; ++k) y[k] = output(i0 + k);
    return;
  }
  double* acc = y;
  for (int k = 0; k < kBlock; ++k) {
    acc[k] = add_terms(0.0, i0 + k, lo(i0 + k), j_from - 1);
  }
  add_block_terms(acc, x, h, i0, j_from, j_to);
  if (hi(last) == j_to) return;  // away from the start no term is left
  for (int k = 0; k < kBlock; ++k) {
    acc[k] = add_terms(acc[k], i0 + k, j_to + 1, hi(i0 + k));
  }
}

}  // namespace

namespace kernel {

void sinc(const double* x, std::size_t n, double* out) noexcept {
  evaluate(Sinc(), x, out, static_cast<R_xlen_t>(n));
}

void conv(const double* x, std::size_t n, const double* h, std::size_t m,
          std::size_t first, std::size_t count, double* out) noexcept {
  const Convolution c{x, h, static_cast<R_xlen_t>(n), static_cast<R_xlen_t>(m)};
  const R_xlen_t start = static_cast<R_xlen_t>(first);
  const R_xlen_t end = start + static_cast<R_xlen_t>(count);
  R_xlen_t i = start;
  for (; i + kBlock <= end; i += kBlock) c.block(out + (i - start), i);
  for (; i < end; ++i) out[i - start] = c.output(i);
}

}  // namespace kernel

namespace {

// Elements per range of sinc between two checks for an interrupt, and
// multiply-adds per range of conv: about a millisecond of work each.
constexpr R_xlen_t kSincRange = 131072;
constexpr R_xlen_t kConvWork = R_xlen_t(1) << 24;

}  // namespace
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
