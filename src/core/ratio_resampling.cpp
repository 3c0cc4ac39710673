#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/ratio_resampling.h"

#include <cmath>

#include "core/index_search.h"

namespace tolmaven {
namespace core {
namespace {

// The high 64 bits of the 128-bit product a * b, from 32-bit halves.
std::uint64_t high_product(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_lo = a & 0xffffffffu, a_hi = a >> 32;
  const std::uint64_t b_lo = b & 0xffffffffu, b_hi = b >> 32;
  const std::uint64_t low = a_lo * b_lo, cross1 = a_lo * b_hi, cross2 = a_hi * b_lo;
  const std::uint64_t middle = (low >> 32) + (cross1 & 0xffffffffu) + (cross2 & 0xffffffffu);
  return a_hi * b_hi + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32);
}

// t + step, exactly.
void advance(SampleTime& t, SampleTime step) {
  t.fraction += step.fraction;
  t.whole += step.whole + (t.fraction < step.fraction ? 1 : 0);
}

double as_double(SampleTime t) {
  return static_cast<double>(t.whole) + std::ldexp(static_cast<double>(t.fraction), -64);
}

// The 2K samples of one output, read by sample(j, part): straight from
// the window where it holds them all, else with zeros outside it. Both
// go through the same sums, so an output is the same bits either way.
template <std::size_t kParts>
struct Inside {
  const double* x;  // the output's first sample
  double operator()(std::size_t j, std::size_t part) const { return x[j * kParts + part]; }
};

template <std::size_t kParts>
struct Window {
  const double* x;
  std::int64_t from;  // the output's first sample, less the window's origin
  std::int64_t held;
  double operator()(std::size_t j, std::size_t part) const {
    const std::int64_t s = from + static_cast<std::int64_t>(j);
    return s >= 0 && s < held ? x[static_cast<std::size_t>(s) * kParts + part] : 0.0;
  }
};

// Output y (kParts doubles) from rows r0 and r1 and the weight w of r1:
// for each part, the sums a over r0 and b over r1 in ascending j, the
// even and the odd j apart, then a + w * (b - a).
template <std::size_t kParts, typename Samples>
void interpolated(const double* r0, const double* r1, std::size_t width, double w,
                  const Samples& sample, double* y) {
  double a0[kParts] = {}, a1[kParts] = {}, b0[kParts] = {}, b1[kParts] = {};
  for (std::size_t j = 0; j < width; j += 2) {
    for (std::size_t part = 0; part < kParts; ++part) {
      const double even = sample(j, part), odd = sample(j + 1, part);
      a0[part] = a0[part] + r0[j] * even;
      b0[part] = b0[part] + r1[j] * even;
      a1[part] = a1[part] + r0[j + 1] * odd;
      b1[part] = b1[part] + r1[j + 1] * odd;
    }
  }
  for (std::size_t part = 0; part < kParts; ++part) {
    const double a = a0[part] + a1[part], b = b0[part] + b1[part];
    y[part] = a + w * (b - a);
  }
}

template <std::size_t kParts>
void resample_parts(const InterpolatorBank& bank, SampleTime step, const double* x,
                    std::int64_t origin, std::size_t held, std::uint64_t first,
                    std::size_t count, double* out) {
  const std::size_t width = bank.width;
  const unsigned bits = bank.phase_bits;
  const std::int64_t reach = static_cast<std::int64_t>(held) - static_cast<std::int64_t>(width);
  SampleTime t = output_time(step, first);
  for (std::size_t k = 0; k < count; ++k, advance(t, step)) {
    // The phase p, the top bits of the fraction, and the weight w of row
    // p + 1, the bits below them.
    const std::uint64_t p = bits == 0 ? 0 : t.fraction >> (64 - bits);
    const double w = std::ldexp(static_cast<double>(t.fraction << bits), -64);
    const double* r0 = bank.taps + p * width;
    const double* r1 = r0 + width;
    const std::int64_t from = static_cast<std::int64_t>(t.whole) -
                              static_cast<std::int64_t>(width / 2) + 1 - origin;
    double* y = out + k * kParts;
    if (from >= 0 && from <= reach) {
      interpolated<kParts>(r0, r1, width, w,
                           Inside<kParts>{x + static_cast<std::size_t>(from) * kParts}, y);
    } else {
      interpolated<kParts>(r0, r1, width, w,
                           Window<kParts>{x, from, static_cast<std::int64_t>(held)}, y);
    }
  }
}

}  // namespace

SampleTime sample_time(double samples) noexcept {
  const double whole = std::floor(samples);
  return SampleTime{static_cast<std::uint64_t>(whole),
                    static_cast<std::uint64_t>(std::ldexp(samples - whole, 64))};
}

SampleTime output_time(SampleTime step, std::uint64_t k) noexcept {
  const std::uint64_t fraction = step.fraction * k;  // the low 64 bits
  return SampleTime{step.whole * k + high_product(step.fraction, k), fraction};
}

std::uint64_t outputs_before(SampleTime step, std::uint64_t n) noexcept {
  // t < n exactly when its whole samples are below n.
  return first_where<std::uint64_t>(static_cast<double>(n) / as_double(step), [&](std::uint64_t k) {
    return output_time(step, k).whole >= n;
  });
}

std::uint64_t outputs_complete(SampleTime step, std::size_t width, std::uint64_t n) noexcept {
  const std::uint64_t half = width / 2;
  if (n <= half) return 0;
  // Output k is complete when i + K <= n - 1, that is when its time is
  // before n - K.
  return outputs_before(step, n - half);
}

std::int64_t first_sample(SampleTime step, std::size_t width, std::uint64_t k) noexcept {
  return static_cast<std::int64_t>(output_time(step, k).whole) -
         static_cast<std::int64_t>(width / 2) + 1;
}

void resample_at_ratio(const InterpolatorBank& bank, SampleTime step, const double* x,
                       std::int64_t origin, std::size_t held, bool x_complex,
                       std::uint64_t first, std::size_t count, double* out) noexcept {
  if (x_complex) {
    resample_parts<2>(bank, step, x, origin, held, first, count, out);
  } else {
    resample_parts<1>(bank, step, x, origin, held, first, count, out);
  }
}

}  // namespace core
}  // namespace tolmaven
