// Mapping and decisions for constellations (see constellation_decisions.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/constellation_decisions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tolmaven {
namespace constellation {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Sample i's parts; a real sample has imaginary part 0.
inline double re_of(const double* x, std::size_t i, bool is_complex) {
  return is_complex ? x[2 * i] : x[i];
}
inline double im_of(const double* x, std::size_t i, bool is_complex) {
  return is_complex ? x[2 * i + 1] : 0.0;
}

// labels[i] = nearest(re, im) of sample i, or kNoLabel where either part
// is NaN.
template <typename Nearest>
void decide_each(const double* x, std::size_t n, bool is_complex, int* labels,
                 Nearest nearest) {
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    labels[i] = std::isnan(re) || std::isnan(im) ? kNoLabel : nearest(re, im);
  }
}

// The bits set in v, one step for each: decisions differ from what was
// sent in few bits, mostly none.
inline int ones_in(unsigned v) {
  int count = 0;
  for (; v != 0; v &= v - 1) ++count;
  return count;
}

// A bit as the labels take it: 0 or 1, and anything else a value above 1
// (a negative int wraps to a large unsigned one).
inline unsigned bit_value(int b) { return static_cast<unsigned>(b); }
inline unsigned bit_value(double b) { return b == 0.0 ? 0u : b == 1.0 ? 1u : 2u; }

// Labels of k bits each. Returns every bit's value ORed together: above 1
// when some bit was neither 0 nor 1 (one test after the loop rather than
// one per bit). K is k when known at compile time, so that the bits of a
// label are unrolled; 0 otherwise.
template <int K, typename Bit>
unsigned labels_of_width(const Bit* bits, std::size_t n, int k, int* labels) {
  const int width = K > 0 ? K : k;
  unsigned seen = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Bit* b = bits + i * width;
    unsigned label = 0;
#pragma GCC unroll 10
    for (int j = 0; j < width; ++j) {
      const unsigned bit = bit_value(b[j]);
      seen |= bit;
      label = (label << 1) | bit;
    }
    labels[i] = static_cast<int>(label);
  }
  return seen;
}

// Four 32-bit lanes: the width of SSE2 and NEON, so that every build has
// them in registers. Unsigned, so that negating R's NA (the most negative
// int) wraps as a bit pattern.
typedef std::uint32_t Quad __attribute__((vector_size(4 * sizeof(std::uint32_t))));

#if defined(__clang__)
#define TOLMAVEN_QUAD_SHUFFLE(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
#define TOLMAVEN_QUAD_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, Quad{i, j, k, l})
#endif

inline Quad load_quad(const int* p) {
  Quad v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Lane i: the OR of the lanes of r[i].
inline Quad or_of_lanes(const Quad* r) {
  const Quad a = TOLMAVEN_QUAD_SHUFFLE(r[0], r[1], 0, 4, 1, 5) |
                 TOLMAVEN_QUAD_SHUFFLE(r[0], r[1], 2, 6, 3, 7);
  const Quad b = TOLMAVEN_QUAD_SHUFFLE(r[2], r[3], 0, 4, 1, 5) |
                 TOLMAVEN_QUAD_SHUFFLE(r[2], r[3], 2, 6, 3, 7);
  return TOLMAVEN_QUAD_SHUFFLE(a, b, 0, 1, 4, 5) | TOLMAVEN_QUAD_SHUFFLE(a, b, 2, 3, 6, 7);
}

// labels_of_width<K>() of int bits, four labels at a time, for K = 2 or a
// multiple of 4: each bit weighted by its place, (-b) & place (the same
// as b * place for a bit of 0 or 1; any other value is seen, and the
// labels are then not used), and the weighted bits of a label ORed
// together across lanes.
template <int K>
unsigned labels_in_quads(const int* bits, std::size_t n, int* labels) {
  static_assert(K == 2 || K % 4 == 0, "a label's bits fill half a quad or whole quads");
  Quad seen = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const int* b = bits + i * K;
    Quad out;
    if constexpr (K == 2) {
      const Quad v0 = load_quad(b), v1 = load_quad(b + 4);
      const Quad place = {2, 1, 2, 1};
      seen |= v0 | v1;
      const Quad u0 = -v0 & place, u1 = -v1 & place;
      out = TOLMAVEN_QUAD_SHUFFLE(u0, u1, 0, 2, 4, 6) | TOLMAVEN_QUAD_SHUFFLE(u0, u1, 1, 3, 5, 7);
    } else {
      Quad rows[4];
      for (int r = 0; r < 4; ++r) {
        Quad row = {0, 0, 0, 0};
        for (int q = 0; q < K / 4; ++q) {
          const int top = K - 1 - 4 * q;  // the place of the quad's first bit
          const Quad place = {1u << top, 1u << (top - 1), 1u << (top - 2), 1u << (top - 3)};
          const Quad v = load_quad(b + r * K + 4 * q);
          seen |= v;
          row |= -v & place;
        }
        rows[r] = row;
      }
      out = or_of_lanes(rows);
    }
    std::memcpy(labels + i, &out, sizeof out);
  }
  const unsigned seen_lanes = seen[0] | seen[1] | seen[2] | seen[3];
  return seen_lanes | labels_of_width<K>(bits + i * K, n - i, K, labels + i);
}

// Double bits take the scalar loop.
template <int K>
unsigned labels_in_quads(const double* bits, std::size_t n, int* labels) {
  return labels_of_width<K>(bits, n, K, labels);
}

// labels_of_width() at the widths of the package's constellations (1 to
// 10 bits per symbol) with k fixed at compile time, the generic loop for
// others.
template <typename Bit>
unsigned labels_of(const Bit* bits, std::size_t n, int k, int* labels) {
  switch (k) {
    case 1: return labels_of_width<1>(bits, n, k, labels);
    case 2: return labels_in_quads<2>(bits, n, labels);
    case 3: return labels_of_width<3>(bits, n, k, labels);
    case 4: return labels_in_quads<4>(bits, n, labels);
    case 5: return labels_of_width<5>(bits, n, k, labels);
    case 6: return labels_of_width<6>(bits, n, k, labels);
    case 7: return labels_of_width<7>(bits, n, k, labels);
    case 8: return labels_in_quads<8>(bits, n, labels);
    case 9: return labels_of_width<9>(bits, n, k, labels);
    case 10: return labels_of_width<10>(bits, n, k, labels);
    default: return labels_of_width<0>(bits, n, k, labels);
  }
}

// n * k when every bit is 0 or 1, else the index of the first that is not.
template <typename Bit>
std::size_t checked_labels(const Bit* bits, std::size_t n, int k, int* labels) {
  if (labels_of(bits, n, k, labels) <= 1) return n * k;
  std::size_t first_bad = 0;
  while (bit_value(bits[first_bad]) <= 1) ++first_bad;
  return first_bad;
}

// The soft decisions' parts. A sample's squared distances d[s] to the
// points (or to one axis's levels) are indexed by label (or by the half of
// the label the axis carries), so that bit j of w bits is the bit of mask
// 1 << (w - 1 - j) in the index. W is w when known at compile time, so
// that the loops over the 2^w distances unroll; 0 otherwise (then there
// are `count` distances).

// The levels of a grid constellation, whose point of label s is (re[s >>
// h], im[s & (L - 1)]), h = k / 2 and L = 2^h: the first half of a label's
// bits picks the in-phase level and the second half the quadrature level,
// as square QAM's labels do, Gray or natural. False for other points.
bool grid_levels(const double* points, int M, int k, double* re, double* im) {
  if (k % 2 != 0 || M != (1 << k)) return false;
  const int h = k / 2;
  const int L = 1 << h;
  for (int u = 0; u < L; ++u) {
    re[u] = points[2 * (u << h)];
    im[u] = points[2 * u + 1];
  }
  for (int s = 0; s < M; ++s) {
    if (!(points[2 * s] == re[s >> h] && points[2 * s + 1] == im[s & (L - 1)])) return false;
  }
  return true;
}

// d[u] = (v - level[u])^2 for the levels; returns the least.
template <int W>
inline double level_distances(double v, const double* level, int count, double* d) {
  const int c = W > 0 ? 1 << W : count;
  double least = INFINITY;
#pragma GCC unroll 32
  for (int u = 0; u < c; ++u) {
    const double e = v - level[u];
    d[u] = e * e;
    least = d[u] < least ? d[u] : least;
  }
  return least;
}

// d[s] = |(re, im) - point s|^2 for the points; returns the least.
template <int W>
inline double point_distances(double re, double im, const double* points, int count,
                              double* d) {
  const int c = W > 0 ? 1 << W : count;
  double least = INFINITY;
#pragma GCC unroll 64
  for (int s = 0; s < c; ++s) {
    const double dr = re - points[2 * s];
    const double di = im - points[2 * s + 1];
    d[s] = dr * dr + di * di;
    least = d[s] < least ? d[s] : least;
  }
  return least;
}

// The least of d over each side of the bit of `mask`: indices run in
// blocks of `mask` with the bit clear and `mask` with it set (the last
// block cut at `count` when that is no power of two), so the two sides'
// loops need no test of the bit.
template <int W>
inline void least_by_side(const double* d, int count, int mask, double& least0,
                          double& least1) {
  const int c = W > 0 ? 1 << W : count;
  double m0 = INFINITY, m1 = INFINITY;
#pragma GCC unroll 64
  for (int base = 0; base < c; base += 2 * mask) {
    const int middle = std::min(base + mask, c), end = std::min(base + 2 * mask, c);
    for (int s = base; s < middle; ++s) m0 = d[s] < m0 ? d[s] : m0;
    for (int s = middle; s < end; ++s) m1 = d[s] < m1 ? d[s] : m1;
  }
  least0 = m0;
  least1 = m1;
}

// The sum of v over each side of the bit of `mask`, as least_by_side().
template <int W>
inline void sum_by_side(const double* v, int count, int mask, double& sum0, double& sum1) {
  const int c = W > 0 ? 1 << W : count;
  double s0 = 0.0, s1 = 0.0;
#pragma GCC unroll 64
  for (int base = 0; base < c; base += 2 * mask) {
    const int middle = std::min(base + mask, c), end = std::min(base + 2 * mask, c);
    for (int s = base; s < middle; ++s) s0 += v[s];
    for (int s = middle; s < end; ++s) s1 += v[s];
  }
  sum0 = s0;
  sum1 = s1;
}

// The max-log values of the w bits that index the distances d: (min over
// bit 1 - min over bit 0) / denominator, each side's least distance plus
// `other`, the least distance along the other axis (0 for whole points).
// Rounding is monotonic, so a grid's least distance to a side's points is
// the rounded sum of its two axes' least distances: the same bits as
// taking the points whole.
template <int W>
inline void max_log_llrs(const double* d, int count, int w, double other,
                         double denominator, double* out) {
  const int bits = W > 0 ? W : w;
#pragma GCC unroll 8
  for (int j = 0; j < bits; ++j) {
    double least0, least1;
    least_by_side<W>(d, count, 1 << (bits - 1 - j), least0, least1);
    out[j] = ((least1 + other) - (least0 + other)) / denominator;
  }
}

// Below this a side's sum of likelihoods, relative to the nearest point,
// has lost bits to underflow.
constexpr double kLeastSum = 0x1p-969;

// The exact value of the bit of `mask` with each side's sum relative to
// its own nearest point (at least 1, so nothing underflows).
double exact_llr_by_sides(const double* d, int count, int mask, double denominator) {
  double least0, least1;
  least_by_side<0>(d, count, mask, least0, least1);
  double sum0 = 0.0, sum1 = 0.0;
  for (int s = 0; s < count; ++s) {
    if (s & mask) {
      sum1 += std::exp(-(d[s] - least1) / denominator);
    } else {
      sum0 += std::exp(-(d[s] - least0) / denominator);
    }
  }
  return (least1 - least0) / denominator + std::log(sum0) - std::log(sum1);
}

// The exact values of the w bits that index the distances d, of which
// `least` is the least: log(sum over bit 0 / sum over bit 1) of the
// likelihoods exp(-(d - least) / denominator) (a product by the inverse:
// an error of an ulp in the exponent, as its difference has), one
// exponential for each distance whatever w is; a side whose sum
// underflows is summed relative to its own nearest point. Along one axis
// of a grid, the other axis's factor of the likelihoods is the same on
// both sides and cancels.
template <int W>
inline void exact_llrs(const double* d, double least, int count, int w,
                       double denominator, double* terms, double* out) {
  const int c = W > 0 ? 1 << W : count;
  const int bits = W > 0 ? W : w;
  const double scale = -1.0 / denominator;
  for (int s = 0; s < c; ++s) terms[s] = std::exp((d[s] - least) * scale);
#pragma GCC unroll 8
  for (int j = 0; j < bits; ++j) {
    const int mask = 1 << (bits - 1 - j);
    double sum0, sum1;
    sum_by_side<W>(terms, c, mask, sum0, sum1);
    out[j] = sum0 >= kLeastSum && sum1 >= kLeastSum
                 ? std::log(sum0 / sum1)
                 : exact_llr_by_sides(d, c, mask, denominator);
  }
}

// The values of each sample's k bits, into llr; a sample with a NaN part
// gets that NaN (R's NA included) for each.
template <typename Values>
void llrs_of_samples(const double* x, std::size_t n, bool is_complex, int k, double* llr,
                     Values values) {
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    double* out = llr + i * k;
    if (std::isnan(re) || std::isnan(im)) {
      for (int j = 0; j < k; ++j) out[j] = re + im;
    } else {
      values(re, im, out);
    }
  }
}

// bit_llrs() on a grid of H = k / 2 bits (2^H levels) per axis; the
// scratch holds the levels (re, then im), then 2^H distances per axis and
// 2^H terms.
template <int H, bool Exact>
void grid_llrs(const double* x, std::size_t n, bool is_complex, int h, double denominator,
               double* scratch, double* llr) {
  const int L = 1 << h;
  const double* re_levels = scratch;
  const double* im_levels = scratch + L;
  double* re_d = scratch + 2 * L;
  double* im_d = scratch + 3 * L;
  double* terms = scratch + 4 * L;
  llrs_of_samples(x, n, is_complex, 2 * h, llr, [=](double re, double im, double* out) {
    const double re_least = level_distances<H>(re, re_levels, L, re_d);
    const double im_least = level_distances<H>(im, im_levels, L, im_d);
    if (Exact) {
      exact_llrs<H>(re_d, re_least, L, h, denominator, terms, out);
      exact_llrs<H>(im_d, im_least, L, h, denominator, terms, out + h);
    } else {
      max_log_llrs<H>(re_d, L, h, im_least, denominator, out);
      max_log_llrs<H>(im_d, L, h, re_least, denominator, out + h);
    }
  });
}

// bit_llrs() over the M points whole, K = k bits (M = 2^K); the scratch
// holds M distances and M terms.
template <int K, bool Exact>
void point_llrs(const double* x, std::size_t n, bool is_complex, const double* points,
                int M, int k, double denominator, double* scratch, double* llr) {
  double* d = scratch;
  double* terms = scratch + M;
  llrs_of_samples(x, n, is_complex, k, llr, [=](double re, double im, double* out) {
    const double least = point_distances<K>(re, im, points, M, d);
    if (Exact) {
      exact_llrs<K>(d, least, M, k, denominator, terms, out);
    } else {
      max_log_llrs<K>(d, M, k, 0.0, denominator, out);
    }
  });
}

// f(std::integral_constant<int, W>()) with W = w for the widths of the
// package's constellations' labels and their halves (1 to 6 bits; 1024-QAM
// has 5 per axis), 0 for others.
template <typename F>
void with_width(int w, F f) {
  switch (w) {
    case 1: return f(std::integral_constant<int, 1>());
    case 2: return f(std::integral_constant<int, 2>());
    case 3: return f(std::integral_constant<int, 3>());
    case 4: return f(std::integral_constant<int, 4>());
    case 5: return f(std::integral_constant<int, 5>());
    case 6: return f(std::integral_constant<int, 6>());
    default: return f(std::integral_constant<int, 0>());
  }
}

}  // namespace

std::size_t bits_to_labels(const int* bits, std::size_t n, int k, int* labels) {
  return checked_labels(bits, n, k, labels);
}

std::size_t bits_to_labels(const double* bits, std::size_t n, int k,
                           int* labels) {
  return checked_labels(bits, n, k, labels);
}

void labels_to_bits(const int* labels, std::size_t n, int k, int no_bit,
                    int* bits) {
  for (std::size_t i = 0; i < n; ++i) {
    int* b = bits + i * k;
    const int label = labels[i];
    for (int j = 0; j < k; ++j) {
      b[j] = label < 0 ? no_bit : (label >> (k - 1 - j)) & 1;
    }
  }
}

void map_labels(const int* labels, std::size_t n, const double* points,
                double* iq) {
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = points + 2 * labels[i];
    iq[2 * i] = p[0];
    iq[2 * i + 1] = p[1];
  }
}

void decide_psk(const double* x, std::size_t n, bool is_complex, int M,
                double phase, const int* label_at, int* labels) {
  const double step = kTwoPi / M;
  decide_each(x, n, is_complex, labels, [=](double re, double im) {
    // The angle from the first point, in steps, to the nearest whole step.
    const double steps = (std::atan2(im, re) - phase) / step;
    long position = static_cast<long>(std::floor(steps + 0.5)) % M;
    if (position < 0) position += M;
    return label_at[position];
  });
}

void decide_qam(const double* x, std::size_t n, bool is_complex, int L,
                double d, const int* label_at, int* labels) {
  const double half_inverse = 0.5 / d;
  const double middle = (L - 1) * 0.5;
  decide_each(x, n, is_complex, labels, [=](double re, double im) {
    return label_at[nearest_level(re, L, half_inverse, middle) * L +
                    nearest_level(im, L, half_inverse, middle)];
  });
}

void bit_llrs(const double* x, std::size_t n, bool is_complex,
              const double* points, int M, int k, double denominator,
              bool exact, double* scratch, double* llr) {
  const int h = k / 2;
  const bool by_axis = grid_levels(points, M, k, scratch, scratch + (1 << h));
  // Widths fixed at compile time take 2^width points.
  with_width(by_axis ? h : (M == (1 << k) ? k : 0), [&](auto width) {
    constexpr int W = decltype(width)::value;
    if (by_axis) {
      (exact ? grid_llrs<W, true> : grid_llrs<W, false>)(x, n, is_complex, h, denominator,
                                                          scratch, llr);
    } else {
      (exact ? point_llrs<W, true> : point_llrs<W, false>)(x, n, is_complex, points, M, k,
                                                           denominator, scratch, llr);
    }
  });
}

std::size_t bit_llrs_scratch(int M, int k) {
  const std::size_t by_points = 2 * static_cast<std::size_t>(M);
  const std::size_t by_axis = 6 * (static_cast<std::size_t>(1) << (k / 2));
  return by_points > by_axis ? by_points : by_axis;
}

double bit_errors(const int* sent, const int* decided, std::size_t n, int k) {
  double errors = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    errors += decided[i] < 0 ? k : ones_in(static_cast<unsigned>(sent[i] ^ decided[i]));
  }
  return errors;
}

}  // namespace constellation
}  // namespace tolmaven
