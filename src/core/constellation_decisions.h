// Mapping between bit labels and constellation points, and decisions back
// from received samples: hard (the nearest point's label) and soft (one
// log-likelihood ratio per bit). Standard C++ only: pointers and sizes, no
// R. Nothing here allocates, throws or keeps state, so any thread may call
// it on buffers of its own.
//
// A label is the integer 0 ... M - 1 whose bits, most significant first,
// a symbol carries. Samples are interleaved (re, im) pairs, or plain reals
// when `is_complex` is false (the imaginary parts then read as 0).
#ifndef TOLMAVEN_CONSTELLATION_DECISIONS_H
#define TOLMAVEN_CONSTELLATION_DECISIONS_H

#include <cstddef>

namespace tolmaven {
namespace constellation {

// The label given to a sample with no decision (NaN or NA in it).
constexpr int kNoLabel = -1;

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

// Groups of k bits (each 0 or 1, most significant first; int or double)
// to n labels. Returns n * k, or the index of the first bit that is
// neither 0 nor 1 (then the labels are not to be used).
std::size_t bits_to_labels(const int* bits, std::size_t n, int k, int* labels);
std::size_t bits_to_labels(const double* bits, std::size_t n, int k, int* labels);

// n labels to their n * k bits; a negative label (kNoLabel, or R's
// integer NA) gives k copies of `no_bit`.
void labels_to_bits(const int* labels, std::size_t n, int k, int no_bit,
                    int* bits);

// The points (interleaved re, im, indexed by label) of n labels, into
// `iq`: 2 * n doubles.
void map_labels(const int* labels, std::size_t n, const double* points,
                double* iq);

// Hard decisions for M-PSK with points at phase + 2 pi p / M, p = 0 ...
// M - 1, whose position p carries label_at[p]: the label of the nearest
// point, from the sample's angle alone.
void decide_psk(const double* x, std::size_t n, bool is_complex, int M,
                double phase, const int* label_at, int* labels);

// Hard decisions for square QAM of L levels per axis at (2 i - L + 1) d,
// i = 0 ... L - 1: the nearest level on each axis; the point of levels
// (i, q) carries label_at[i * L + q].
void decide_qam(const double* x, std::size_t n, bool is_complex, int L,
                double d, const int* label_at, int* labels);

// Log-likelihood ratios log P(b = 0 | x) / P(b = 1 | x) of the k bits of
// each of n samples, into llr (n * k values, bit by bit within a sample),
// for equally likely labels and Gaussian noise: the likelihood of point s
// is exp(-|x - s|^2 / denominator). `exact` sums the likelihoods (relative
// to the nearest point, so that no sum underflows); otherwise the max-log
// value (min over bit 1 of |x - s|^2 - min over bit 0) / denominator, to
// the bit. Points on a grid whose in-phase level is set by the first half
// of a label's bits and the quadrature level by the second half (square
// QAM) are taken one axis at a time: 2 sqrt(M) distances a sample instead
// of M. `scratch` holds bit_llrs_scratch(M, k) doubles.
void bit_llrs(const double* x, std::size_t n, bool is_complex,
              const double* points, int M, int k, double denominator,
              bool exact, double* scratch, double* llr);
std::size_t bit_llrs_scratch(int M, int k);

// The bits in which the labels sent and decided differ, over n pairs; a
// negative decided label (kNoLabel, or R's integer NA) counts all k bits.
double bit_errors(const int* sent, const int* decided, std::size_t n, int k);

}  // namespace constellation
}  // namespace tolmaven

#endif
