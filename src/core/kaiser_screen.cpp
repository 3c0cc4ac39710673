#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/kaiser_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tolmaven {
namespace kaiser {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kEps = std::numeric_limits<double>::epsilon();

// Probes next to each band edge that borders a transition: the grid
// points within half a tap's worth of frequency, 1 / (2m), of the edge,
// where the window's largest ripple lies; at most kProbesPerEdge of them,
// evenly strided. They are tried nearest first, kProbesPerRound at a
// time, and a failure spares the rest.
constexpr std::size_t kProbesPerEdge = 20;
constexpr std::size_t kProbesPerRound = 4;

// Steps of the cosine recurrence between two exact cosines.
constexpr std::size_t kReseed = 128;

// Tap-steps of work between two polls: about a millisecond.
constexpr std::size_t kWorkPerPoll = std::size_t(1) << 20;

bool smooth(std::size_t n) {
  for (std::size_t p : {2, 3, 5}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

// I0(z) = sum_k (z^2 / 4)^k / (k!)^2, in v = z^2 / 4 by Horner's rule:
// every term positive, so each value is good to a few roundings. Terms
// up to the first below a quarter of a rounding of the sum at the largest
// v, beta^2 / 4, and so enough for all.
class BesselSeries {
 public:
  explicit BesselSeries(double beta) {
    const double most = beta * beta / 4.0;
    double term = 1.0, sum = 1.0;
    coefficients_.push_back(1.0);
    for (double k = 1.0; term > kEps * sum / 4.0 || k <= most; k += 1.0) {
      coefficients_.push_back(coefficients_.back() / (k * k));
      term *= most / (k * k);
      sum += term;
    }
  }
  std::size_t terms() const { return coefficients_.size(); }
  double operator()(double v) const {
    double s = 0.0;
    for (std::size_t k = coefficients_.size(); k-- > 0;) s = s * v + coefficients_[k];
    return s;
  }
  // Four values at once: for each, the even and the odd terms as
  // polynomials in v^2, E(v^2) + v O(v^2), so that eight independent
  // chains run side by side.
  void four(const double* v, double* out) const {
    const double w0 = v[0] * v[0], w1 = v[1] * v[1], w2 = v[2] * v[2], w3 = v[3] * v[3];
    double e0 = 0.0, e1 = 0.0, e2 = 0.0, e3 = 0.0;
    double o0 = 0.0, o1 = 0.0, o2 = 0.0, o3 = 0.0;
    std::size_t k = coefficients_.size();
    if (k % 2 == 1) {
      --k;
      e0 = e1 = e2 = e3 = coefficients_[k];
    }
    while (k > 0) {
      k -= 2;
      const double even = coefficients_[k], odd = coefficients_[k + 1];
      e0 = e0 * w0 + even;
      e1 = e1 * w1 + even;
      e2 = e2 * w2 + even;
      e3 = e3 * w3 + even;
      o0 = o0 * w0 + odd;
      o1 = o1 * w1 + odd;
      o2 = o2 * w2 + odd;
      o3 = o3 * w3 + odd;
    }
    out[0] = e0 + v[0] * o0;
    out[1] = e1 + v[1] * o1;
    out[2] = e2 + v[2] * o2;
    out[3] = e3 + v[3] * o3;
  }

 private:
  std::vector<double> coefficients_;
};

// The ideal response at t = 0, 1, ..., as the R code computes it:
// 2 c sin(x) / x with x = 2 pi c t, summed with the signs.
void extend_ideal(const Ideal& ideal, std::size_t last, std::vector<double>* values) {
  for (std::size_t t = values->size(); t <= last; ++t) {
    double sum = t == 0 ? ideal.impulse : 0.0;
    for (std::size_t i = 0; i < ideal.count; ++i) {
      const double c = ideal.cutoffs[i];
      const double x = 2.0 * kPi * c * static_cast<double>(t);
      sum += ideal.signs[i] * (2.0 * c * (t == 0 ? 1.0 : std::sin(x) / x));
    }
    values->push_back(sum);
  }
}

// A grid point to probe: its index k (f = k / (2n)) and the gain its band
// wants.
struct Probe {
  std::size_t k;
  double gain;
};

double grid_frequency(std::size_t k, std::size_t n) {
  return static_cast<double>(k) / static_cast<double>(2 * n);
}

// The probes of a design of m taps on the grid of n points, nearest their
// edges first.
void place_probes(const CheckedBand* bands, std::size_t count, std::size_t m,
                  std::size_t n, std::vector<Probe>* probes) {
  probes->clear();
  // Grid points within 1 / (2m) of an edge, strided down to the most
  // allowed.
  const double reach = static_cast<double>(2 * n) / (2.0 * static_cast<double>(m));
  const std::size_t within = static_cast<std::size_t>(reach) + 1;
  const std::size_t stride = (within + kProbesPerEdge - 1) / kProbesPerEdge;
  std::vector<std::size_t> start(count), end(count);
  for (std::size_t b = 0; b < count; ++b) {
    const CheckedBand& band = bands[b];
    // The band's first and last grid points, by the R code's comparisons.
    std::size_t first = static_cast<std::size_t>(std::ceil(band.lower * static_cast<double>(2 * n)));
    if (first > 0 && grid_frequency(first - 1, n) >= band.lower) --first;
    while (first < n && grid_frequency(first, n) < band.lower) ++first;
    std::size_t last = static_cast<std::size_t>(std::floor(band.upper * static_cast<double>(2 * n)));
    if (last >= n) last = n - 1;
    if (last + 1 < n && grid_frequency(last + 1, n) <= band.upper) ++last;
    while (last > 0 && grid_frequency(last, n) > band.upper) --last;
    const bool empty = first >= n || first > last || grid_frequency(last, n) > band.upper;
    start[b] = empty ? 1 : first;
    end[b] = empty ? 0 : last;
  }
  for (std::size_t j = 0; j < kProbesPerEdge && j * stride < within; ++j) {
    for (std::size_t b = 0; b < count; ++b) {
      if (start[b] > end[b] || j * stride > end[b] - start[b]) continue;
      if (bands[b].lower > 0.0) probes->push_back(Probe{start[b] + j * stride, bands[b].gain});
      if (bands[b].upper < 0.5) probes->push_back(Probe{end[b] - j * stride, bands[b].gain});
    }
  }
}

// cos(pi k t / n), the cosine at grid point k and sample t, from the exact
// remainder of k t modulo 2n.
double grid_cosine(std::size_t k, std::size_t t, std::size_t n) {
  std::uint64_t r = (static_cast<std::uint64_t>(k) * t) % (2 * static_cast<std::uint64_t>(n));
  if (r > n) r = 2 * n - r;
  return std::cos(kPi * static_cast<double>(r) / static_cast<double>(n));
}

// The amplitudes h[0] + 2 sum_t h[t] cos(pi k t / n) at the probes,
// four probes at a time as independent chains: the cosines by their
// three-term recurrence, cos((t + 1) a) = 2 cos(a) cos(t a) -
// cos((t - 1) a), from two exact ones every kReseed steps.
void probe_amplitudes(const std::vector<double>& h, const Probe* probes,
                      std::size_t count, std::size_t n, double* amplitudes) {
  const std::size_t last = h.size() - 1;
  const double* taps = h.data();
  for (std::size_t first = 0; first < count; first += 4) {
    std::size_t k[4];
    for (std::size_t j = 0; j < 4; ++j) k[j] = probes[first + j < count ? first + j : first].k;
    const double x0 = 2.0 * grid_cosine(k[0], 1, n), x1 = 2.0 * grid_cosine(k[1], 1, n);
    const double x2 = 2.0 * grid_cosine(k[2], 1, n), x3 = 2.0 * grid_cosine(k[3], 1, n);
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (std::size_t start = 1; start <= last; start += kReseed) {
      double b0 = grid_cosine(k[0], start - 1, n), c0 = grid_cosine(k[0], start, n);
      double b1 = grid_cosine(k[1], start - 1, n), c1 = grid_cosine(k[1], start, n);
      double b2 = grid_cosine(k[2], start - 1, n), c2 = grid_cosine(k[2], start, n);
      double b3 = grid_cosine(k[3], start - 1, n), c3 = grid_cosine(k[3], start, n);
      const std::size_t end = start + kReseed <= last + 1 ? start + kReseed : last + 1;
      for (std::size_t t = start; t < end; ++t) {
        const double v = taps[t];
        s0 += v * c0;
        s1 += v * c1;
        s2 += v * c2;
        s3 += v * c3;
        const double n0 = x0 * c0 - b0, n1 = x1 * c1 - b1;
        const double n2 = x2 * c2 - b2, n3 = x3 * c3 - b3;
        b0 = c0;
        b1 = c1;
        b2 = c2;
        b3 = c3;
        c0 = n0;
        c1 = n1;
        c2 = n2;
        c3 = n3;
      }
    }
    const double sums[4] = {s0, s1, s2, s3};
    for (std::size_t j = 0; j < 4 && first + j < count; ++j) {
      amplitudes[first + j] = h[0] + 2.0 * sums[j];
    }
  }
}

// The window times the ideal, for the half of an odd design of 2 half + 1
// taps from its middle: w(t) = I0(beta sqrt(1 - (t / half)^2)) / I0(beta).
// Returns the taps' sum of magnitudes, |h[0]| + 2 sum_t |h[t]|.
double half_taps(const std::vector<double>& ideal, const BesselSeries& series,
                 double beta, std::size_t half, std::vector<double>* h) {
  h->resize(half + 1);
  const double quarter = beta * beta / 4.0;
  const double scale = 1.0 / series(quarter);
  const double c = static_cast<double>(half);
  double v[4], w[4], l1[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t t = 0;
  for (; t + 4 <= half + 1; t += 4) {
    for (int i = 0; i < 4; ++i) {
      const double p = static_cast<double>(t + i) / c;
      v[i] = quarter * ((1.0 - p) * (1.0 + p));
    }
    series.four(v, w);
    for (int i = 0; i < 4; ++i) {
      (*h)[t + i] = ideal[t + i] * (w[i] * scale);
      l1[i] += std::fabs((*h)[t + i]);
    }
  }
  for (; t <= half; ++t) {
    const double p = static_cast<double>(t) / c;
    (*h)[t] = ideal[t] * (series(quarter * ((1.0 - p) * (1.0 + p))) * scale);
    l1[0] += std::fabs((*h)[t]);
  }
  return 2.0 * (l1[0] + l1[1] + l1[2] + l1[3]) - std::fabs((*h)[0]);
}

// How far the amplitudes at the probes may stray from the check's values:
// the sum's rounding over the taps, the recurrence's between exact
// cosines (which grows as 1 / sin of the angle), and the check's own
// transform, each bounded by a few roundings of the taps' sum of
// magnitudes, with a wide margin.
double screen_slack(double l1, std::size_t half, const Probe* probes,
                    std::size_t count, std::size_t n) {
  double sine = 1.0;
  for (std::size_t j = 0; j < count; ++j) {
    sine = std::fmin(sine, std::fabs(std::sin(kPi * static_cast<double>(probes[j].k) /
                                              static_cast<double>(n))));
  }
  return 8.0 * kEps * l1 *
         (static_cast<double>(half) + 64.0 + 4.0 * kReseed / std::fmax(sine, 1e-300));
}

// Whether an amplitude strays from its probe's gain by more than delta and
// the slack.
bool any_fails(const double* amplitudes, const Probe* probes, std::size_t count,
               double bound) {
  for (std::size_t j = 0; j < count; ++j) {
    if (std::fabs(std::fabs(amplitudes[j]) - probes[j].gain) > bound) return true;
  }
  return false;
}

}  // namespace

std::size_t check_grid_size(std::size_t m) noexcept {
  const std::size_t limit = std::size_t(1) << 52;
  if (m > limit / 16) return 0;
  std::size_t n = m * 16 > 4096 ? m * 16 : 4096;
  while (!smooth(n)) ++n;
  return n;
}

std::size_t first_candidate(std::size_t m, std::size_t last, const Ideal& ideal,
                            double beta, const CheckedBand* bands,
                            std::size_t band_count, double delta, Poll poll,
                            void* context) {
  const BesselSeries series(beta);
  std::vector<double> values, h;
  std::vector<Probe> probes;
  double amplitudes[kProbesPerRound];
  std::size_t work = 0, n = 0;
  for (std::size_t length = m; length <= last; length += 2) {
    const std::size_t half = (length - 1) / 2;
    if (half == 0) return length;
    work += half * (series.terms() + 4 * kProbesPerEdge * band_count);
    if (work > kWorkPerPoll) {
      poll(context);
      work = 0;
    }
    // The grid of the length before serves while it is large enough: no
    // smaller one lies between.
    if (n == 0 || n < 16 * length) n = check_grid_size(length);
    if (n == 0) return length;
    place_probes(bands, band_count, length, n, &probes);
    if (probes.empty()) return length;
    extend_ideal(ideal, half, &values);
    const double l1 = half_taps(values, series, beta, half, &h);
    bool fails = false;
    for (std::size_t first = 0; first < probes.size() && !fails; first += kProbesPerRound) {
      const std::size_t count = std::min(kProbesPerRound, probes.size() - first);
      probe_amplitudes(h, probes.data() + first, count, n, amplitudes);
      const double slack = screen_slack(l1, half, probes.data() + first, count, n);
      fails = any_fails(amplitudes, probes.data() + first, count, delta + slack);
    }
    if (!fails) return length;
  }
  return last + 2;
}

}  // namespace kaiser
}  // namespace tolmaven
