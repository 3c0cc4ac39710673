// Mapping and decisions for constellations (see constellation_decisions.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/constellation_decisions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
              bool exact, double* distances, double* llr) {
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    double* out = llr + i * k;
    if (std::isnan(re) || std::isnan(im)) {
      for (int j = 0; j < k; ++j) out[j] = re + im;
      continue;
    }
    for (int s = 0; s < M; ++s) {
      const double dr = re - points[2 * s];
      const double di = im - points[2 * s + 1];
      distances[s] = dr * dr + di * di;
    }
    for (int j = 0; j < k; ++j) {
      const int mask = 1 << (k - 1 - j);
      double min0 = INFINITY, min1 = INFINITY;
      for (int s = 0; s < M; ++s) {
        double& m = (s & mask) ? min1 : min0;
        if (distances[s] < m) m = distances[s];
      }
      out[j] = (min1 - min0) / denominator;
      if (!exact) continue;
      // Each side's sum relative to its nearest point is at least 1.
      double sum0 = 0.0, sum1 = 0.0;
      for (int s = 0; s < M; ++s) {
        if (s & mask) {
          sum1 += std::exp(-(distances[s] - min1) / denominator);
        } else {
          sum0 += std::exp(-(distances[s] - min0) / denominator);
        }
      }
      out[j] += std::log(sum0) - std::log(sum1);
    }
  }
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
