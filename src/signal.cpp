// Basic signal operations: the unnormalised sinc and the full linear
// convolution.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "chunked.h"
#include "lanes.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

// sinc(x) = sin(x) / x in radians, no factor pi; exactly 1 at x = +-0.
// Every other element, subnormals and NaN included, takes the quotient.
// sin(0) is cheap, so sin is called for every sample and finish puts in
// the ones.
struct Sinc {
  static constexpr bool kCosines = false;
  static constexpr bool kFlags = false;

  double sample(double x) const { return x == 0.0 ? 1.0 : std::sin(x) / x; }

  void prepare(const double* x, Chunk& c, int count) const {
    std::memcpy(c.sin_arg, x, count * sizeof *x);
  }

  TOLMAVEN_WIDEST_VECTORS
  void finish(const double* x, const Chunk& c, double* y, int count) const {
    Lanes zero, one;
    broadcast(zero, 0.0);
    broadcast(one, 1.0);
    for (int k = 0; k < count; k += kLanes) {
      Lanes sin_v, v;
      load(sin_v, c.sin_val + k);
      load(v, x + k);
      const LaneMask at_zero = (LaneMask)(v == zero);
      store(y + k, (Lanes)(((LaneMask)(sin_v / v) & ~at_zero) |
                           ((LaneMask)one & at_zero)));
    }
  }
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

// y[i0] .. y[i0 + kBlock - 1]. Every output of the block has the terms
// j_from .. j_to; each adds its own terms below that range one at a time,
// then all add the shared range together, then each its terms above it.
// Outputs that share no term are summed one by one.
void Convolution::block(double* y, R_xlen_t i0) const {
  const R_xlen_t last = i0 + kBlock - 1;
  const R_xlen_t j_from = lo(last);
  const R_xlen_t j_to = hi(i0);
  if (j_from > j_to) {
    for (R_xlen_t i = i0; i <= last; ++i) y[i] = output(i);
    return;
  }
  double* acc = y + i0;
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
}  // namespace tolmaven

Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  const R_xlen_t n = x.size();
  Rcpp::NumericVector out = tolmaven::unfilled(n);
  tolmaven::evaluate(tolmaven::Sinc(), x.begin(), out.begin(), n);
  return out;
}

Rcpp::NumericVector conv(Rcpp::NumericVector x, Rcpp::NumericVector h) {
  const tolmaven::Convolution c{x.begin(), h.begin(), x.size(), h.size()};
  const R_xlen_t len = (c.n == 0 && c.m == 0) ? 0 : c.n + c.m - 1;
  Rcpp::NumericVector out = tolmaven::unfilled(len);
  double* y = out.begin();
  R_xlen_t i = 0;
  for (; i + tolmaven::kBlock <= len; i += tolmaven::kBlock) c.block(y, i);
  for (; i < len; ++i) y[i] = c.output(i);
  return out;
}
