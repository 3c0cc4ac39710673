#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/remez_exchange.h"

#include <cmath>
#include <vector>

namespace tolmaven {
namespace remez {
namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

// The parity and symmetry of a design, which fix Q and r.
struct Shape {
  bool odd;            // n odd
  bool antisymmetric;  // taps antisymmetric
  // Q(0) = 0: the antisymmetric responses.
  bool zero_at_0() const { return antisymmetric; }
  // Q(1/2) = 0: even symmetric, odd antisymmetric.
  bool zero_at_half() const { return odd == antisymmetric; }
  double q(double f) const {
    if (!antisymmetric) return odd ? 1.0 : std::cos(kPi * f);
    return odd ? std::sin(2.0 * kPi * f) : std::sin(kPi * f);
  }
};

// The dense grid: frequencies, x = cos(2 pi f), and the desired D / Q and
// the weight W Q of the polynomial problem at each; band b covers indices
// band_end[b - 1] .. band_end[b] - 1.
struct Grid {
  std::vector<double> f, x, desired, weight;
  std::vector<std::size_t> band_end;
};

// The band's desired amplitude and weight at f, before Q.
void band_values(const Band& band, double f, Response response, double* d,
                 double* w) {
  const double width = band.upper - band.lower;
  const double slope = width > 0.0 ? (band.desired_upper - band.desired_lower) / width : 0.0;
  const double value = band.desired_lower + slope * (f - band.lower);
  *d = value;
  *w = band.weight;
  if (response == core::kDifferentiatorTaps) {
    *d = value * f;
    if (value != 0.0) *w = band.weight / f;
  }
}

Grid make_grid(const Band* bands, std::size_t count, Response response,
               Shape shape, double step) {
  Grid grid;
  for (std::size_t b = 0; b < count; ++b) {
    double f = bands[b].lower;
    if (b == 0 && shape.zero_at_0() && f < step) f = step;
    for (;;) {
      grid.f.push_back(f);
      const double next = f + step;
      if (next > bands[b].upper) break;
      f = next;
    }
    grid.f.back() = bands[b].upper;
    grid.band_end.push_back(grid.f.size());
  }
  if (shape.zero_at_half() && grid.f.back() > 0.5 - step) {
    grid.f.pop_back();
    grid.band_end.back() -= 1;
    if (count > 1 && grid.band_end[count - 1] == grid.band_end[count - 2]) {
      grid.band_end.pop_back();  // the last band had that point alone
    }
  }
  const std::size_t size = grid.f.size();
  grid.x.resize(size);
  grid.desired.resize(size);
  grid.weight.resize(size);
  std::size_t b = 0;
  for (std::size_t g = 0; g < size; ++g) {
    while (g >= grid.band_end[b]) ++b;
    const double f = grid.f[g];
    double d, w;
    band_values(bands[b], f, response, &d, &w);
    const double q = shape.q(f);
    grid.x[g] = std::cos(2.0 * kPi * f);
    grid.desired[g] = d / q;
    grid.weight[g] = w * q;
  }
  return grid;
}

// Whether x falls strictly along the grid, as the barycentric form needs.
bool distinct_points(const std::vector<double>& x) {
  for (std::size_t g = 1; g < x.size(); ++g) {
    if (!(x[g] < x[g - 1])) return false;
  }
  return true;
}

// The interpolant through the reference: nodes, barycentric weights and
// values.
struct Interpolant {
  std::vector<double> x, b, y;
};

// Barycentric weights 1 / prod_{j != i} (x_i - x_j), up to a common factor
// (which cancels in the formula): each product is kept as a mantissa and a
// power of 2, renormalised every few factors, so that no product
// overflows or underflows however many nodes there are.
void barycentric_weights(Interpolant* p) {
  const std::size_t n = p->x.size();
  std::vector<int> exponent(n);
  int largest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double m = 1.0;
    int e = 0;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      m *= p->x[i] - p->x[j];
      if ((j & 7) == 7) {
        int k;
        m = std::frexp(m, &k);
        e += k;
      }
    }
    int k;
    m = std::frexp(m, &k);
    e += k;
    p->b[i] = 1.0 / m;
    exponent[i] = -e;
    if (i == 0 || exponent[i] > largest) largest = exponent[i];
  }
  for (std::size_t i = 0; i < n; ++i) p->b[i] = std::ldexp(p->b[i], exponent[i] - largest);
}

// One node's terms of the barycentric sums at grid points from .. to - 1:
// t = b / (x[g] - xi), num[g] += t y, den[g] += t. Four points at a time,
// as independent operations that compilers issue as vector instructions.
void add_node_terms(double* num, double* den, const double* x, std::size_t from,
                    std::size_t to, double xi, double b, double y) {
  std::size_t g = from;
  for (; g + 4 <= to; g += 4) {
    // Every load before every store, so that the four lanes are plainly
    // independent.
    const double x0 = x[g], x1 = x[g + 1], x2 = x[g + 2], x3 = x[g + 3];
    const double n0 = num[g], n1 = num[g + 1], n2 = num[g + 2], n3 = num[g + 3];
    const double d0 = den[g], d1 = den[g + 1], d2 = den[g + 2], d3 = den[g + 3];
    const double t0 = b / (x0 - xi), t1 = b / (x1 - xi);
    const double t2 = b / (x2 - xi), t3 = b / (x3 - xi);
    num[g] = n0 + t0 * y;
    num[g + 1] = n1 + t1 * y;
    num[g + 2] = n2 + t2 * y;
    num[g + 3] = n3 + t3 * y;
    den[g] = d0 + t0;
    den[g + 1] = d1 + t1;
    den[g + 2] = d2 + t2;
    den[g + 3] = d3 + t3;
  }
  for (; g < to; ++g) {
    const double t = b / (x[g] - xi);
    num[g] += t * y;
    den[g] += t;
  }
}

// P at the grid points into p_at, by the barycentric formula; at the
// reference points themselves, their values. The sums run node by node
// over every grid point but the node's own.
void evaluate_on_grid(const Interpolant& p, const std::vector<std::size_t>& ref,
                      const std::vector<double>& x, std::vector<double>* num,
                      std::vector<double>* den, std::vector<double>* p_at,
                      Poll poll, void* context) {
  const std::size_t size = x.size();
  double* nu = num->data();
  double* de = den->data();
  for (std::size_t g = 0; g < size; ++g) nu[g] = de[g] = 0.0;
  // Nodes between two polls: about 2^20 grid terms.
  const std::size_t per_poll = (std::size_t(1) << 20) / (size + 1) + 1;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (i % per_poll == per_poll - 1) poll(context);
    add_node_terms(nu, de, x.data(), 0, ref[i], p.x[i], p.b[i], p.y[i]);
    add_node_terms(nu, de, x.data(), ref[i] + 1, size, p.x[i], p.b[i], p.y[i]);
  }
  double* out = p_at->data();
  for (std::size_t g = 0; g < size; ++g) out[g] = nu[g] / de[g];
  for (std::size_t i = 0; i < ref.size(); ++i) out[ref[i]] = p.y[i];
}

// P at one point x (not necessarily on the grid).
double evaluate_at(const Interpolant& p, double x) {
  double num = 0.0, den = 0.0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    if (x == p.x[i]) return p.y[i];
    const double t = p.b[i] / (x - p.x[i]);
    num += t * p.y[i];
    den += t;
  }
  return num / den;
}

// The local extrema of the error within each band (a plateau counts once,
// at its last point; zeros never), merged so that signs alternate (of a
// run of one sign, the largest stays), then thinned to `wanted` points:
// while one too many, the smaller of the two ends goes; while more, the
// smallest goes, and where that leaves two neighbours of one sign, the
// smaller of them too.
std::vector<std::size_t> alternating_extrema(const std::vector<double>& e,
                                             const std::vector<std::size_t>& band_end,
                                             std::size_t wanted) {
  std::vector<std::size_t> picked;
  std::size_t start = 0;
  for (std::size_t end : band_end) {
    for (std::size_t g = start; g < end; ++g) {
      const double v = e[g];
      if (v == 0.0) continue;
      const double s = v > 0.0 ? 1.0 : -1.0;
      const bool above_left = g == start || s * v >= s * e[g - 1];
      const bool above_right = g + 1 == end || s * v > s * e[g + 1];
      if (!(above_left && above_right)) continue;
      if (!picked.empty() && (e[picked.back()] > 0.0) == (v > 0.0)) {
        if (std::fabs(v) > std::fabs(e[picked.back()])) picked.back() = g;
      } else {
        picked.push_back(g);
      }
    }
    start = end;
  }
  auto size = [&](std::size_t k) { return std::fabs(e[picked[k]]); };
  while (picked.size() > wanted) {
    const std::size_t last = picked.size() - 1;
    if (picked.size() == wanted + 1) {
      picked.erase(picked.begin() + (size(0) < size(last) ? 0 : last));
      continue;
    }
    std::size_t k = 0;
    for (std::size_t j = 1; j <= last; ++j) {
      if (size(j) < size(k)) k = j;
    }
    picked.erase(picked.begin() + k);
    if (k == 0 || k == last) continue;
    // Now picked[k - 1] and picked[k] have one sign: the smaller goes.
    picked.erase(picked.begin() + (size(k - 1) < size(k) ? k - 1 : k));
  }
  return picked;
}

// The coefficients a_0 .. a_{r-1} of P = sum_k a_k T_k(x), from its values
// at the r Chebyshev points x_j = cos(theta_j), theta_j = pi (j + 1/2) / r,
// by the discrete cosine transform that is exact for degree below r.
std::vector<double> chebyshev_coefficients(const Interpolant& p, std::size_t r) {
  // cos(pi m / (2 r)) for m = 0 .. 4r - 1: cos(k theta_j) is entry
  // k (2j + 1) mod 4r.
  std::vector<double> cosines(4 * r);
  for (std::size_t m = 0; m < 4 * r; ++m) {
    cosines[m] = std::cos(kPi * static_cast<double>(m) / static_cast<double>(2 * r));
  }
  std::vector<double> values(r);
  for (std::size_t j = 0; j < r; ++j) values[j] = evaluate_at(p, cosines[2 * j + 1]);
  std::vector<double> a(r);
  for (std::size_t k = 0; k < r; ++k) {
    double s = 0.0;
    for (std::size_t j = 0; j < r; ++j) s += values[j] * cosines[(k * (2 * j + 1)) % (4 * r)];
    a[k] = 2.0 * s / static_cast<double>(r);
  }
  a[0] /= 2.0;
  return a;
}

// The n taps whose amplitude is Q(f) sum_k a_k cos(2 pi k f).
void taps_from_coefficients(const std::vector<double>& a, Shape shape, double* h) {
  const std::size_t r = a.size();
  auto at = [&](std::size_t k) { return k < r ? a[k] : 0.0; };
  if (shape.odd && !shape.antisymmetric) {
    // h[c] = a_0, h[c +- k] = a_k / 2, c = r - 1.
    const std::size_t c = r - 1;
    h[c] = a[0];
    for (std::size_t k = 1; k < r; ++k) h[c - k] = h[c + k] = a[k] / 2.0;
  } else if (!shape.odd && !shape.antisymmetric) {
    // cos(pi f) cos(2 pi k f) = (cos(pi (2k + 1) f) + cos(pi (2k - 1) f)) / 2:
    // the coefficient of cos(pi (2m - 1) f) is a_0 + a_1 / 2 for m = 1 and
    // (a_{m-1} + a_m) / 2 after; it is 2 h[r - m] = 2 h[r - 1 + m].
    for (std::size_t m = 1; m <= r; ++m) {
      const double c = m == 1 ? a[0] + at(1) / 2.0 : (at(m - 1) + at(m)) / 2.0;
      h[r - m] = h[r - 1 + m] = c / 2.0;
    }
  } else if (shape.odd) {
    // sin(2 pi f) cos(2 pi k f) = (sin(2 pi (k + 1) f) - sin(2 pi (k - 1) f)) / 2:
    // the coefficient of sin(2 pi m f) is a_0 - a_2 / 2 for m = 1 and
    // (a_{m-1} - a_{m+1}) / 2 after; it is 2 h[c - m] = -2 h[c + m], c = r.
    const std::size_t c = r;
    h[c] = 0.0;
    for (std::size_t m = 1; m <= r; ++m) {
      const double s = m == 1 ? a[0] - at(2) / 2.0 : (at(m - 1) - at(m + 1)) / 2.0;
      h[c - m] = s / 2.0;
      h[c + m] = -s / 2.0;
    }
  } else {
    // sin(pi f) cos(2 pi k f) = (sin(pi (2k + 1) f) - sin(pi (2k - 1) f)) / 2:
    // the coefficient of sin(pi (2m - 1) f) is a_0 - a_1 / 2 for m = 1 and
    // (a_{m-1} - a_m) / 2 after; it is 2 h[r - m] = -2 h[r - 1 + m].
    for (std::size_t m = 1; m <= r; ++m) {
      const double s = m == 1 ? a[0] - at(1) / 2.0 : (at(m - 1) - at(m)) / 2.0;
      h[r - m] = s / 2.0;
      h[r - 1 + m] = -s / 2.0;
    }
  }
}

}  // namespace

std::size_t basis_size(std::size_t n, Response response) noexcept {
  const bool antisymmetric = response != core::kSymmetricTaps;
  if (n == 0) return 0;
  if (n % 2 == 0) return n / 2;
  return antisymmetric ? (n - 1) / 2 : (n + 1) / 2;
}

Result design(std::size_t n, const Band* bands, std::size_t count,
              Response response, std::size_t grid_density, int max_iterations,
              double* taps, Poll poll, void* context) {
  const Shape shape{n % 2 == 1, response != core::kSymmetricTaps};
  const std::size_t r = basis_size(n, response);
  const double step = 0.5 / (static_cast<double>(grid_density) * static_cast<double>(r));
  const Grid grid = make_grid(bands, count, response, shape, step);
  const std::size_t size = grid.f.size();
  Result result{core::kRemezGrid, 0, 0.0, 0.0};
  for (std::size_t g = 0; g < n; ++g) taps[g] = 0.0;
  if (size < r + 1 || !distinct_points(grid.x)) return result;

  // The first reference: r + 1 points evenly spread by index.
  std::vector<std::size_t> ref(r + 1);
  const double spacing = static_cast<double>(size - 1) / static_cast<double>(r);
  for (std::size_t i = 0; i < r; ++i) ref[i] = static_cast<std::size_t>(static_cast<double>(i) * spacing);
  ref[r] = size - 1;

  Interpolant p{std::vector<double>(r + 1), std::vector<double>(r + 1),
                std::vector<double>(r + 1)};
  std::vector<double> num(size), den(size), p_at(size), error(size);
  // Errors this small against the desired values are rounding: the
  // design is then as exact as doubles carry it.
  double scale = 0.0;
  for (std::size_t g = 0; g < size; ++g) {
    scale = std::fmax(scale, std::fabs(grid.weight[g] * grid.desired[g]));
  }
  const double exact = 1e-13 * scale;

  result.outcome = core::kRemezIterations;
  for (int iteration = 1; iteration <= max_iterations; ++iteration) {
    result.iterations = iteration;
    poll(context);
    for (std::size_t i = 0; i <= r; ++i) p.x[i] = grid.x[ref[i]];
    barycentric_weights(&p);
    // delta = sum b_i D_i / sum b_i (-1)^i / W_i, and the values
    // y_i = D_i - (-1)^i delta / W_i that P takes at the reference.
    double top = 0.0, bottom = 0.0;
    for (std::size_t i = 0; i <= r; ++i) {
      const double sign = i % 2 == 0 ? 1.0 : -1.0;
      top += p.b[i] * grid.desired[ref[i]];
      bottom += sign * p.b[i] / grid.weight[ref[i]];
    }
    const double delta = top / bottom;
    for (std::size_t i = 0; i <= r; ++i) {
      const double sign = i % 2 == 0 ? 1.0 : -1.0;
      p.y[i] = grid.desired[ref[i]] - sign * delta / grid.weight[ref[i]];
    }
    evaluate_on_grid(p, ref, grid.x, &num, &den, &p_at, poll, context);
    double largest = 0.0;
    for (std::size_t g = 0; g < size; ++g) {
      error[g] = grid.weight[g] * (grid.desired[g] - p_at[g]);
      largest = std::fmax(largest, std::fabs(error[g]));
    }
    if (!std::isfinite(delta) || std::isnan(largest)) {
      result.outcome = core::kRemezAlternation;
      break;
    }
    result.ripple = largest;
    result.largest_error = largest;
    if (largest <= std::fabs(delta) * (1.0 + 1e-10) || largest <= exact) {
      result.outcome = core::kRemezConverged;
      break;
    }
    std::vector<std::size_t> next = alternating_extrema(error, grid.band_end, r + 1);
    if (next.size() < r + 1) {
      result.outcome = core::kRemezAlternation;
      break;
    }
    if (next == ref) {
      result.outcome = core::kRemezConverged;
      break;
    }
    ref.swap(next);
  }
  if (result.outcome == core::kRemezAlternation) return result;
  taps_from_coefficients(chebyshev_coefficients(p, r), shape, taps);
  return result;
}

}  // namespace remez
}  // namespace tolmaven
