// Mapping and decisions for constellations (see constellation_decisions.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/constellation_decisions.h"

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

// The nearest of L levels at (2 i - L + 1) d to v (not NaN), as its index
// i = v / (2 d) + (L - 1) / 2 rounded; half_inverse is 1 / (2 d), middle
// (L - 1) / 2 (a product rather than a division: only exact ties between
// two levels could go the other way). Clamped first, u + 0.5 is not
// negative, so truncation rounds it; the clamps compile to min and max,
// without branches that random levels would mispredict.
inline int nearest_level(double v, int L, double half_inverse, double middle) {
  double u = v * half_inverse + middle;
  u = u < 0.0 ? 0.0 : u;
  u = u > L - 1 ? L - 1 : u;
  return static_cast<int>(u + 0.5);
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
// one per bit). K is k when known at compile time, so that the compiler
// unrolls the bits of a label and vectorises over labels; 0 otherwise.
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

// labels_of_width() at the widths of the package's constellations (1 to 10 bits
// per symbol) with k fixed at compile time, the generic loop for others.
template <typename Bit>
unsigned labels_of(const Bit* bits, std::size_t n, int k, int* labels) {
  switch (k) {
    case 1: return labels_of_width<1>(bits, n, k, labels);
    case 2: return labels_of_width<2>(bits, n, k, labels);
    case 3: return labels_of_width<3>(bits, n, k, labels);
    case 4: return labels_of_width<4>(bits, n, k, labels);
    case 5: return labels_of_width<5>(bits, n, k, labels);
    case 6: return labels_of_width<6>(bits, n, k, labels);
    case 7: return labels_of_width<7>(bits, n, k, labels);
    case 8: return labels_of_width<8>(bits, n, k, labels);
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
