// Mapping and decisions for constellations (see constellation_decisions.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "constellation_decisions.h"

#include <bitset>
#include <cmath>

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

// The nearest of L levels at (2 i - L + 1) d to v, as its index i.
inline int nearest_level(double v, int L, double d) {
  // Inverts v = (2i - L + 1)d, so u is the fractional index. With L = 4 and d = 1, v = 0.4 gives u
  // = 1.7 and level 2, which lies at 1.
  const double u = (v / d + (L - 1)) * 0.5;
  // Both ends are clamped before the cast, so an infinite or far-out v never reaches the int
  // conversion. The negated test also sends a NaN to level 0.
  if (!(u >= 0.5)) return 0;
  if (u >= L - 1) return L - 1;
  return static_cast<int>(std::floor(u + 0.5));
}

}  // namespace

// The first bit of each group becomes the label's highest: 1, 0, 1 gives 5. Returns n * k when all
// bits are valid, otherwise the index of the first bad one, with labels written only for the
// groups before it.
std::size_t bits_to_labels(const int* bits, std::size_t n, int k, int* labels) {
  for (std::size_t i = 0; i < n; ++i) {
    const int* b = bits + i * k;
    int label = 0;
    for (int j = 0; j < k; ++j) {
      if (b[j] != 0 && b[j] != 1) return i * k + j;
      label = (label << 1) | b[j];
    }
    labels[i] = label;
  }
  return n * k;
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

// Labels index the interleaved points unchecked, so each must be at least 0 and below the number
// of points.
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
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    if (std::isnan(re) || std::isnan(im)) {
      labels[i] = kNoLabel;
      continue;
    }
    // The angle from the first point, in steps, to the nearest whole step.
    const double steps = (std::atan2(im, re) - phase) / step;
    long position = static_cast<long>(std::floor(steps + 0.5)) % M;
    // atan2 returns angles from -pi to pi and % keeps the dividend's sign. With M = 4 and phase 0,
    // the sample -i is at -1 steps, which wraps to position 3.
    if (position < 0) position += M;
    labels[i] = label_at[position];
  }
}

void decide_qam(const double* x, std::size_t n, bool is_complex, int L,
                double d, const int* label_at, int* labels) {
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    if (std::isnan(re) || std::isnan(im)) {
      labels[i] = kNoLabel;
      continue;
    }
    // label_at holds L * L entries, with the real level choosing the row: for L = 4, levels 2 and
    // 1 read entry 9.
    labels[i] = label_at[nearest_level(re, L, d) * L + nearest_level(im, L, d)];
  }
}

void bit_llrs(const double* x, std::size_t n, bool is_complex,
              const double* points, int M, int k, double denominator,
              bool exact, double* distances, double* llr) {
  for (std::size_t i = 0; i < n; ++i) {
    const double re = re_of(x, i, is_complex);
    const double im = im_of(x, i, is_complex);
    double* out = llr + i * k;
    if (std::isnan(re) || std::isnan(im)) {
      // The sum carries the NaN into all k outputs of the sample.
      for (int j = 0; j < k; ++j) out[j] = re + im;
      continue;
    }
    // A point's index s is its label, which is why the masks below can test bits of s. The caller
    // supplies distances with room for M values.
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
      // Positive favours a 0 bit: min0 = 1, min1 = 5 and denominator 2 give 2.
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
      // Adds back what the minimum alone leaves out, giving the log ratio of the full sums. Taking
      // each minimum out of the exponents first keeps distant samples from underflowing both sums
      // to 0.
      out[j] += std::log(sum0) - std::log(sum1);
    }
  }
}

double bit_errors(const int* sent, const int* decided, std::size_t n, int k) {
  double errors = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    // A negative decision counts all k bits as wrong; otherwise the XOR marks the differing bits,
    // so 5 against 6 counts 2.
    errors += decided[i] < 0
                  ? k
                  : std::bitset<32>(static_cast<unsigned>(sent[i] ^ decided[i])).count();
  }
  return errors;
}

}  // namespace constellation
}  // namespace tolmaven
