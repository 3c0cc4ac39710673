// Interpolation at drifting times (see rate_offset_interpolation.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/rate_offset_interpolation.h"

#include <cmath>

#include "core/index_search.h"

namespace tolmaven {
namespace channel {
namespace {

// Output n's time less n: its whole samples and its fraction mu (in [0,
// 1], 1 where a time just below a whole sample rounds up to it) are those
// of the time itself.
double drift_of(const DriftingTimes& times, std::int64_t n) {
  return static_cast<double>(n) * times.drift - times.delay;
}

// The dot products of rows p and p + 1 with the 2K samples from `from`
// (window indices), one part of a complex signal at a time (`stride` 2)
// or a real one (`stride` 1), samples outside [0, length) being zero.
void row_sums(const double* row, std::size_t taps, const double* x,
              std::int64_t from, std::size_t length, std::size_t stride,
              double& a, double& b) {
  const double* next = row + taps;
  a = 0.0;
  b = 0.0;
  if (from >= 0 && from + static_cast<std::int64_t>(taps) <= static_cast<std::int64_t>(length)) {
    const double* v = x + static_cast<std::size_t>(from) * stride;
    for (std::size_t j = 0; j < taps; ++j) {
      a += row[j] * v[j * stride];
      b += next[j] * v[j * stride];
    }
    return;
  }
  for (std::size_t j = 0; j < taps; ++j) {
    const std::int64_t at = from + static_cast<std::int64_t>(j);
    if (at < 0 || at >= static_cast<std::int64_t>(length)) continue;
    const double v = x[static_cast<std::size_t>(at) * stride];
    a += row[j] * v;
    b += next[j] * v;
  }
}

}  // namespace

std::int64_t base_sample(const DriftingTimes& times, std::int64_t n) {
  return n + static_cast<std::int64_t>(std::floor(drift_of(times, n)));
}

std::int64_t outputs_of(const DriftingTimes& times, std::int64_t inputs) {
  const double end = static_cast<double>(inputs);
  return core::first_where<std::int64_t>(end / (1.0 + times.drift), [&](std::int64_t n) {
    const double t = static_cast<double>(n);
    return t + t * times.drift >= end;
  });
}

std::int64_t outputs_ready(const DriftingTimes& times, std::int64_t inputs) {
  const std::int64_t half = static_cast<std::int64_t>(times.half);
  const std::int64_t complete = core::first_where<std::int64_t>(
      (static_cast<double>(inputs - half) + times.delay) / (1.0 + times.drift),
      [&](std::int64_t n) { return base_sample(times, n) + half > inputs - 1; });
  const std::int64_t all = outputs_of(times, inputs);
  return complete < all ? complete : all;
}

void interpolate(const DriftingTimes& times, const InterpolatorBank& bank,
                 const double* x, std::int64_t origin, std::size_t length,
                 bool is_complex, std::int64_t first, std::size_t count,
                 double* out) {
  const std::size_t taps = 2 * times.half;
  const std::size_t parts = is_complex ? 2 : 1;
  const double phases = static_cast<double>(bank.phases);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int64_t n = first + static_cast<std::int64_t>(k);
    const double drift = drift_of(times, n);
    const double whole = std::floor(drift);
    const double position = (drift - whole) * phases;
    std::size_t p = static_cast<std::size_t>(position);
    if (p >= bank.phases) p = bank.phases - 1;
    const double weight = position - static_cast<double>(p);
    const double* row = bank.taps + p * taps;
    const std::int64_t from = n + static_cast<std::int64_t>(whole) -
                              static_cast<std::int64_t>(times.half) + 1 - origin;
    for (std::size_t part = 0; part < parts; ++part) {
      double a, b;
      row_sums(row, taps, x + part, from, length, parts, a, b);
      out[k * parts + part] = a + weight * (b - a);
    }
  }
}

}  // namespace channel
}  // namespace tolmaven
