// The passes around welch()'s and freq_response()'s FFTs (see
// spectral_passes.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/spectral_passes.h"

#include <cmath>

namespace tolmaven {
namespace spectral {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// The twiddle factors come from libm's cosine and sine for the first
// kFine angles and for every kFine-th, the rest by the angle-sum formulas
// from those two: a rounding or two from libm's own values at a fraction
// of the calls.
constexpr std::size_t kFine = 64;

// Bin k of unpack_real_dft(), with c and s the cosine and sine of
// 2 pi k / size.
inline void unpack_bin(const double* Z, std::size_t half, std::size_t k,
                       double c, double s, double* X) {
  const double* a = Z + 2 * k;
  const double* b = Z + 2 * ((half - k) % half);
  // A = a, B = conj(b): E = (A + B) / 2, O = (A - B) / 2i.
  const double even_re = (a[0] + b[0]) * 0.5;
  const double even_im = (a[1] - b[1]) * 0.5;
  const double odd_re = (a[1] + b[1]) * 0.5;
  const double odd_im = -((a[0] - b[0]) * 0.5);
  // X = E + (c - i s) O.
  X[2 * k] = even_re + (c * odd_re + s * odd_im);
  X[2 * k + 1] = even_im + (c * odd_im - s * odd_re);
}

}  // namespace

void gather_windowed(const double* x, bool pairs, std::size_t first,
                     std::size_t step, std::size_t segments, const double* w,
                     std::size_t length, double* out) {
  if (!pairs) {
    for (std::size_t j = 0; j < segments; ++j) {
      const double* from = x + 2 * (first + j * step);
      double* to = out + 2 * j * length;
      for (std::size_t i = 0; i < length; ++i) {
        to[2 * i] = w[i] * from[2 * i];
        to[2 * i + 1] = w[i] * from[2 * i + 1];
      }
    }
    return;
  }
  for (std::size_t j = 0; 2 * j < segments; ++j) {
    const double* re = x + first + 2 * j * step;
    const double* im = re + step;
    double* to = out + 2 * j * length;
    const bool has_twin = 2 * j + 1 < segments;
    for (std::size_t i = 0; i < length; ++i) {
      to[2 * i] = w[i] * re[i];
      to[2 * i + 1] = has_twin ? w[i] * im[i] : 0.0;
    }
  }
}

void add_squared_magnitudes(const double* power, const double* z,
                            std::size_t rows, std::size_t cols, double* out) {
  for (std::size_t r = 0; r < rows; ++r) out[r] = power[r];
  for (std::size_t c = 0; c < cols; ++c) {
    const double* column = z + 2 * c * rows;
    for (std::size_t r = 0; r < rows; ++r) {
      const double re = column[2 * r];
      const double im = column[2 * r + 1];
      out[r] += re * re + im * im;
    }
  }
}

void fold_in_pairs(const double* h, std::size_t m, std::size_t size,
                   double* z) {
  for (std::size_t i = 0; i < size; ++i) z[i] = 0.0;
  for (std::size_t start = 0; start < m; start += size) {
    const std::size_t count = m - start < size ? m - start : size;
    for (std::size_t i = 0; i < count; ++i) z[i] += h[start + i];
  }
}

void unpack_real_dft(const double* Z, std::size_t size, double* X) {
  const std::size_t half = size / 2;
  // Where size is a multiple of 4, one cosine and sine serve four bins:
  // those at k, quarter - k, quarter + k and half - k turn by whole quarter
  // turns or mirror about one, so their values are the same two numbers,
  // swapped or negated. Where two of the four coincide, the bin is
  // computed once.
  const bool by_quarters = size % 4 == 0;
  const std::size_t quarter = size / 4;
  const std::size_t count = by_quarters ? quarter / 2 + 1 : half;
  const double unit = kTwoPi / static_cast<double>(size);
  double fine_cos[kFine];
  double fine_sin[kFine];
  for (std::size_t b = 0; b < kFine && b < count; ++b) {
    fine_cos[b] = std::cos(unit * static_cast<double>(b));
    fine_sin[b] = std::sin(unit * static_cast<double>(b));
  }
  for (std::size_t a = 0; a < count; a += kFine) {
    const double coarse_cos = std::cos(unit * static_cast<double>(a));
    const double coarse_sin = std::sin(unit * static_cast<double>(a));
    const std::size_t end = count - a < kFine ? count - a : kFine;
    for (std::size_t b = 0; b < end; ++b) {
      const std::size_t k = a + b;
      const double c = coarse_cos * fine_cos[b] - coarse_sin * fine_sin[b];
      const double s = coarse_sin * fine_cos[b] + coarse_cos * fine_sin[b];
      unpack_bin(Z, half, k, c, s, X);
      if (!by_quarters) continue;
      if (quarter - k != k) unpack_bin(Z, half, quarter - k, s, c, X);
      if (k == 0) continue;
      unpack_bin(Z, half, quarter + k, -s, c, X);
      if (half - k != quarter + k) unpack_bin(Z, half, half - k, -c, s, X);
    }
  }
}

}  // namespace spectral
}  // namespace tolmaven
