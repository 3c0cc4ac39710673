// Pulse-shaping kernels: the raised-cosine and square-root raised-cosine
// impulse responses, sampled on one shared parameter frame.
//
// Times x and the symbol period are in samples. Every arithmetic step below
// is one double operation in the grouping written (the package is compiled
// without floating-point contraction), and sin and cos are the C library's,
// so each value is bit for bit what the same arithmetic gives in R.
#include "strict_fp.h"  // first: the floating-point rules for all that follows
#include <tolmaven.h>

#include <cmath>
#include <cstdint>

#include "chunked.h"
#include "lanes.h"
#include "r_safe.h"

namespace tolmaven {
namespace {

const double pi = 3.141592653589793;

// The parameters of one accepted call.
//   alpha  roll-off factor in [0, 1]; a NaN passes the checks and is kept
//   Td     symbol period in samples: T truncated toward zero in double
//          precision, so 4.7 acts as 4 while NaN and 2^40 keep their value
// The negative period is -Td, so each pulse's two singular times Td / k
// and -Td / k are +-|Td / k| exactly (a division's sign is the product of
// its operands' signs): one comparison of |x| finds both.
struct PulseParams {
  double alpha;
  double Td;
};

double singular_magnitude(const PulseParams& p, double k) {
  return std::fabs(p.Td / k);
}

// alpha and T must hold one element each; then alpha < 0, alpha > 1 and
// T <= 0 reject. Ordered comparisons are false for NaN, so NaN passes.
bool accepted(const Rcpp::NumericVector& alpha, const Rcpp::NumericVector& T) {
  if (T.size() != 1 || alpha.size() != 1) return false;
  const double a = alpha[0];
  const double period = T[0];
  return !(a < 0.0) && !(a > 1.0) && !(period <= 0.0);
}

// The frame both kernels share. The rejection result c(0) and the output
// are both allocated before the checks; rejected parameters return the
// former, accepted ones the latter, element i computed from t[i] alone.
template <typename Pulse>
Rcpp::NumericVector sample_pulse(const Rcpp::NumericVector& t,
                                 const Rcpp::NumericVector& alpha,
                                 const Rcpp::NumericVector& T) {
  const R_xlen_t n = t.size();
  Rcpp::NumericVector rejected = zeros(1);
  Rcpp::NumericVector out = unfilled(n);
  if (!accepted(alpha, T)) return rejected;

  const double Td = std::trunc(T[0]);
  const Pulse pulse(PulseParams{alpha[0], Td});
  evaluate(pulse, t.begin(), out.begin(), n);
  return out;
}

// Raised cosine, with u = x / Td the time in symbol periods:
//
//   f(u) = sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2),
//   sinc(u) = sin(pi u) / (pi u).
//
// The first rule that applies gives the value at x:
//   x = 0                                      1
//   x finite, whole, a nonzero multiple of Td  0 exactly (zero crossings)
//   x = +-Td / (2 alpha), where 1 - (2 alpha u)^2 = 0
//       (f((x + eps) / Td) + f((x - eps) / Td)) * 0.5, eps = 1e-10 samples
//   otherwise                                  f(x / Td)
// For alpha = 0 the singular times are infinite and no finite x meets them.
// sample() is these rules; prepare() and finish() split the formula around
// its sin and cos calls for evaluate(), and prepare() flags every sample
// that a rule might decide.
class RaisedCosine {
 public:
  static constexpr bool kCosines = true;
  static constexpr bool kFlags = true;

  explicit RaisedCosine(const PulseParams& p)
      : Td_(p.Td),
        two_alpha_(p.alpha + p.alpha),
        pi_alpha_(pi * p.alpha),
        singular_(singular_magnitude(p, two_alpha_)),
        whole_limit_(p.Td >= 1.0 ? 2147483648.0 : 0.0) {}

  double sample(double x) const {
    const double u = x / Td_;
    const double abs_x = std::fabs(x);
    if (is_whole_multiple(x, abs_x, u)) return x == 0.0 ? 1.0 : 0.0;
    if (abs_x == singular_) {
      return (f((x + eps) / Td_) + f((x - eps) / Td_)) * 0.5;
    }
    return f(u);
  }

  TOLMAVEN_WIDEST_VECTORS
  void prepare(const double* x, Chunk& c, int count) const {
    Lanes limit, singular;
    broadcast(limit, whole_limit_);
    broadcast(singular, singular_);
    for (int k = 0; k < count; k += kLanes) {
      Lanes v, abs_v;
      load(v, x + k);
      const Lanes u = v / Td_;
      const Lanes w = pi * u;
      store(c.sin_arg + k, w);
      store(c.cos_arg + k, pi_alpha_ * u);
      const Lanes r = two_alpha_ * u;
      store(c.b + k, 1.0 - r * r);
      // Flag times beyond 32 bits, whole quotients u (zero included) and
      // the singular times; sample() sorts out which rule applies.
      magnitude(abs_v, v);
      const LaneMask fits = (LaneMask)(abs_v < limit);
      const Lanes u_fits = (Lanes)((LaneMask)u & fits);
      const Lanes whole = __builtin_convertvector(
          __builtin_convertvector(u_fits, LaneInts), Lanes);
      store(c.by_rule + k,
            ~fits | (LaneMask)(whole == u) | (LaneMask)(abs_v == singular));
    }
  }

  TOLMAVEN_WIDEST_VECTORS
  void finish(const double*, const Chunk& c, double* y, int count) const {
    for (int k = 0; k < count; k += kLanes) {
      Lanes sin_w, w, cos_v, d;
      load(sin_w, c.sin_val + k);
      load(w, c.sin_arg + k);
      load(cos_v, c.cos_val + k);
      load(d, c.b + k);
      store(y + k, ((sin_w / w) * cos_v) / d);
    }
  }

 private:
  static constexpr double eps = 1e-10;

  // Whether x is a whole multiple of Td, time zero included: one test finds
  // both of the first two rules, and most times fail it quickly. Below 2^31
  // samples a quotient x / Td that is not whole cannot round to a whole
  // number, so u is whole exactly when x is such a multiple (u = 0 with x
  // nonzero is an underflow, not one). Larger times, and every time when
  // the period is zero or NaN, take fmod, which is exact; NaN and infinite
  // times are never multiples.
  bool is_whole_multiple(double x, double abs_x, double u) const {
    if (abs_x < whole_limit_) {
      return static_cast<int32_t>(u) == u && (u != 0.0 || x == 0.0);
    }
    return x == 0.0 || std::fmod(x, Td_) == 0.0;
  }

  double f(double u) const {
    const double w = pi * u;
    const double s = std::sin(w) / w;
    const double c = std::cos(pi_alpha_ * u);
    const double p = s * c;
    const double r = two_alpha_ * u;
    const double d = 1.0 - r * r;
    return p / d;
  }

  double Td_;
  double two_alpha_;
  double pi_alpha_;
  double singular_;
  // 2^31 for a period of at least one sample, so that |u| <= |x| < 2^31
  // fits 32 bits; 0 for a zero or NaN period.
  double whole_limit_;
};

// Square-root raised cosine without its usual factor 1/T, u = x / Td:
//
//   g(u) = [sin(pi u (1 - alpha)) + 4 alpha u cos(pi u (1 + alpha))]
//          / [pi u (1 - (4 alpha u)^2)].
//
// Its removable singularities, recognised by exact comparison, take their
// limits:
//   u = 0            1 - alpha + 4 alpha / pi (the peak)
//   u = +-1/(4 alpha)
//     (alpha / sqrt 2) [(1 + 2/pi) sin(pi/(4 alpha)) + (1 - 2/pi) cos(pi/(4 alpha))]
// Both limits depend on alpha only, so they are computed once per call.
class SqrtRaisedCosine {
 public:
  static constexpr bool kCosines = true;
  static constexpr bool kFlags = true;

  explicit SqrtRaisedCosine(const PulseParams& p)
      : Td_(p.Td),
        b_(p.alpha * 4.0),
        sin_scale_((1.0 - p.alpha) * pi),
        cos_scale_((1.0 + p.alpha) * pi),
        peak_((1.0 - p.alpha) + (b_ / pi)),
        singular_(singular_magnitude(p, b_)),
        singular_value_(singular_limit(p.alpha, b_)) {}

  double sample(double x) const {
    if (x == 0.0) return peak_;
    if (std::fabs(x) == singular_) return singular_value_;
    const double u = x / Td_;
    const double s = std::sin(sin_scale_ * u);
    const double w = u * b_;
    const double c = std::cos(cos_scale_ * u);
    return ((c * w) + s) / ((pi * u) * (1.0 - (w * w)));
  }

  TOLMAVEN_WIDEST_VECTORS
  void prepare(const double* x, Chunk& c, int count) const {
    Lanes zero, singular;
    broadcast(zero, 0.0);
    broadcast(singular, singular_);
    for (int k = 0; k < count; k += kLanes) {
      Lanes v, abs_v;
      load(v, x + k);
      const Lanes u = v / Td_;
      store(c.sin_arg + k, sin_scale_ * u);
      const Lanes w = u * b_;
      store(c.cos_arg + k, cos_scale_ * u);
      store(c.a + k, w);
      store(c.b + k, (pi * u) * (1.0 - (w * w)));
      magnitude(abs_v, v);
      store(c.by_rule + k, (LaneMask)(v == zero) | (LaneMask)(abs_v == singular));
    }
  }

  TOLMAVEN_WIDEST_VECTORS
  void finish(const double*, const Chunk& c, double* y, int count) const {
    for (int k = 0; k < count; k += kLanes) {
      Lanes s, w, cos_v, den;
      load(s, c.sin_val + k);
      load(w, c.a + k);
      load(cos_v, c.cos_val + k);
      load(den, c.b + k);
      store(y + k, ((cos_v * w) + s) / den);
    }
  }

 private:
  static constexpr double sqrt2 = 1.4142135623730951;
  static constexpr double C1 = 1.6366197723675815;  // 1 + 2/pi, as rounded
  static constexpr double C2 = 0.3633802276324186;  // 1 - 2/pi, as rounded

  static double singular_limit(double alpha, double b) {
    const double v = pi / b;
    return (alpha / sqrt2) * ((C1 * std::sin(v)) + (std::cos(v) * C2));
  }

  double Td_;
  double b_;
  double sin_scale_;
  double cos_scale_;
  double peak_;
  double singular_;
  double singular_value_;
};

}  // namespace
}  // namespace tolmaven

Rcpp::NumericVector rcosine(Rcpp::NumericVector t, Rcpp::NumericVector alpha,
                            Rcpp::NumericVector T) {
  return tolmaven::sample_pulse<tolmaven::RaisedCosine>(t, alpha, T);
}

Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                Rcpp::NumericVector alpha,
                                Rcpp::NumericVector T) {
  return tolmaven::sample_pulse<tolmaven::SqrtRaisedCosine>(t, alpha, T);
}
