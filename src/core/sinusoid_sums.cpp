// Sums of sinusoids (see sinusoid_sums.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/sinusoid_sums.h"

#include <cmath>

namespace tolmaven {
namespace channel {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// a = hi + lo exactly, hi with at most 26 significant bits (Veltkamp's
// split, exact in round-to-nearest without fused operations).
void split(double a, double& hi, double& lo) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  hi = c - (c - a);
  lo = a - hi;
}

// f * n in turns, reduced to [0, 1) but for a rounding: the product is
// formed exactly as p + e (Dekker), and the whole turns of p dropped, so
// a sample number of any size loses nothing of the phase.
double turns(double f, double n) {
  const double p = f * n;
  double fh, fl, nh, nl;
  split(f, fh, fl);
  split(n, nh, nl);
  const double e = ((fh * nh - p) + fh * nl + fl * nh) + fl * nl;
  return (p - std::floor(p)) + e;
}

// Each sinusoid's value at sample n, from cos and sin.
void anchor(const Sinusoids& s, std::int64_t n, double* z) {
  for (std::size_t i = 0; i < s.count; ++i) {
    const double angle = kTwoPi * turns(s.frequency[i], static_cast<double>(n)) + s.phase[i];
    z[2 * i] = s.amplitude[i] * std::cos(angle);
    z[2 * i + 1] = s.amplitude[i] * std::sin(angle);
  }
}

// Each value one sample on: times its step w.
void advance(double* z, const double* w, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double re = z[2 * i] * w[2 * i] - z[2 * i + 1] * w[2 * i + 1];
    const double im = z[2 * i] * w[2 * i + 1] + z[2 * i + 1] * w[2 * i];
    z[2 * i] = re;
    z[2 * i + 1] = im;
  }
}

}  // namespace

void sinusoid_sum(const Sinusoids& s, std::int64_t first, std::size_t count,
                  double* scratch, double* sums) {
  if (count == 0) return;
  double* z = scratch;
  double* w = scratch + 2 * s.count;
  for (std::size_t i = 0; i < s.count; ++i) {
    const double step = kTwoPi * s.frequency[i];
    w[2 * i] = std::cos(step);
    w[2 * i + 1] = std::sin(step);
  }
  const std::int64_t end = first + static_cast<std::int64_t>(count);
  for (std::int64_t n = first - first % kAnchorSpacing; n < end; ++n) {
    if (n % kAnchorSpacing == 0) anchor(s, n, z);
    if (n >= first) {
      double re = 0.0, im = 0.0;
      for (std::size_t i = 0; i < s.count; ++i) {
        re += z[2 * i];
        im += z[2 * i + 1];
      }
      double* out = sums + 2 * (n - first);
      out[0] = re;
      out[1] = im;
    }
    advance(z, w, s.count);
  }
}

void add_products(const double* gains, const double* z, bool z_complex,
                  std::size_t count, double* out) {
  if (!z_complex) {
    for (std::size_t k = 0; k < count; ++k) {
      out[2 * k] += gains[2 * k] * z[k];
      out[2 * k + 1] += gains[2 * k + 1] * z[k];
    }
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const double gr = gains[2 * k], gi = gains[2 * k + 1];
    const double zr = z[2 * k], zi = z[2 * k + 1];
    out[2 * k] += gr * zr - gi * zi;
    out[2 * k + 1] += gr * zi + gi * zr;
  }
}

}  // namespace channel
}  // namespace tolmaven
