// The pulse formulas: the raised-cosine and square-root raised-cosine
// impulse responses, each in two forms that differ only near the formula's
// singular times:
//   reference  at a time equal to the computed singular time, a fixed rule;
//              elsewhere the formula, however close to that time;
//   accurate   near a singular time, an exact rearrangement of the formula
//              without its cancellation, within a few 1e-16 of the true
//              value.
// Away from the singular times both are the same formula, bit for bit.
//
// Times x and the symbol period are in samples. Every arithmetic step below
// is one double operation in the grouping written (the package is compiled
// without floating-point contraction), and sin and cos are the C library's,
// so each value is bit for bit what the same arithmetic gives in R. Each is
// a Formula for the vector passes of elementwise_passes.h.
#ifndef TOLMAVEN_CORE_PULSE_FORMULAS_H
#define TOLMAVEN_CORE_PULSE_FORMULAS_H

#include <cmath>
#include <cstdint>

#include "core/elementwise_passes.h"
#include "core/lanes.h"

TOLMAVEN_VARIANT_BEGIN

const double pi = 3.141592653589793;
const double half_pi = pi / 2;     // exact: a power-of-two scaling
const double quarter_pi = pi / 4;

// The parameters of one accepted call.
//   alpha     roll-off factor in [0, 1]; a NaN passes the checks and is kept
//   Td        symbol period in samples: T truncated toward zero in double
//             precision, so 4.7 acts as 4 while NaN and 2^40 keep their value
//   accurate  which rule serves near the singular times
struct PulseParams {
  double alpha;
  double Td;
  bool accurate;
};

// The times |x| that the singular rule takes, [lo, hi]. The negative period
// is -Td, so a pulse's two singular times Td / k and -Td / k are +-|Td / k|
// exactly (a division's sign is the product of its operands' signs) and one
// test of |x| finds both. The reference rule takes the singular time alone;
// the accurate one a band of 1/32 of it to either side, where the formula
// would lose more than 1e-14 to cancellation.
struct SingularBand {
  double lo;
  double hi;

  SingularBand(const PulseParams& p, double k) {
    const double singular = std::fabs(p.Td / k);
    const double half_width = p.accurate ? singular / 32 : 0.0;
    lo = singular - half_width;
    hi = singular + half_width;
  }

  bool contains(double abs_x) const { return abs_x >= lo && abs_x <= hi; }
  void flags(const Lanes& abs_v, LaneMask& m) const {
    Lanes l, h;
    broadcast(l, lo);
    broadcast(h, hi);
    m = (LaneMask)(abs_v >= l) & (LaneMask)(abs_v <= h);
  }
};

// The two terms of the rearranged pulses near a singular time. With e the
// exact 4 alpha |x| - Td or 2 alpha |x| - Td, formed by an exact product and
// a subtraction that is exact this close to the singular time (the two
// operands are within a factor 2), y = pi alpha (|u| - u_s) for u_s the
// singular time in periods, computed to a few roundings however small.
double distance_angle(double k_alpha, double abs_x, double Td, double scale) {
  const double p = k_alpha * abs_x;
  const double p_error = std::fma(k_alpha, abs_x, -p);
  const double e = (p - Td) + p_error;
  return scale * (e / Td);
}

// sin(y) / y, 1 at y = 0.
double sin_ratio(double y) { return y == 0.0 ? 1.0 : std::sin(y) / y; }

// Raised cosine, with u = x / Td the time in symbol periods:
//
//   f(u) = sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2),
//   sinc(u) = sin(pi u) / (pi u).
//
// The first rule that applies gives the value at x:
//   x = 0                                      1
//   x finite, whole, a nonzero multiple of Td  0 exactly (zero crossings)
//   near the singular times +-Td / (2 alpha), where 1 - (2 alpha u)^2 = 0:
//     reference, at x = +-Td / (2 alpha) exactly:
//       (f((x + eps) / Td) + f((x - eps) / Td)) * 0.5, eps = 1e-10 samples
//     accurate, within the band (and where x / Td underflows to 0, 1):
//       with y = pi alpha (|u| - 1 / (2 alpha)), cos(pi alpha u) =
//       -sin(y) and 1 - (2 alpha u)^2 = -4 alpha (|u| - 1 / (2 alpha))
//       (1 + 2 alpha |u|) / 2, so that
//       f(u) = (pi / 2) sinc(u) [sin(y) / y] / (1 + 2 alpha |u|),
//       whose limit at the singular time is (pi / 4) sinc(1 / (2 alpha))
//   otherwise                                  f(x / Td)
// For alpha = 0 the singular times are infinite and no finite x meets them.
class RaisedCosine {
 public:
  static constexpr bool kCosines = true;
  static constexpr bool kFactor = false;
  static constexpr bool kFlags = true;

  explicit RaisedCosine(const PulseParams& p)
      : Td_(p.Td),
        two_alpha_(p.alpha + p.alpha),
        pi_alpha_(pi * p.alpha),
        accurate_(p.accurate),
        singular_(p, two_alpha_),
        whole_limit_(p.Td >= 1.0 ? 2147483648.0 : 0.0) {}

  double sample(double x) const {
    const double u = x / Td_;
    const double abs_x = std::fabs(x);
    if (is_whole_multiple(x, abs_x, u)) return x == 0.0 ? 1.0 : 0.0;
    if (accurate_ && u == 0.0) return 1.0;
    if (singular_.contains(abs_x)) {
      if (accurate_) return near_singular(abs_x);
      return (formula(*this, x + eps) + formula(*this, x - eps)) * 0.5;
    }
    return formula(*this, x);
  }

  template <typename V>
  void operands(const V& x, Operands<V>& o) const {
    o.u = x / Td_;
    o.sin_arg = pi * o.u;
    o.cos_arg = pi_alpha_ * o.u;
    const V r = two_alpha_ * o.u;
    o.denominator = 1.0 - r * r;
  }

  template <typename V>
  void value(const Operands<V>& o, const V& sin_w, const V& cos_v,
             V& y) const {
    y = ((sin_w / o.sin_arg) * cos_v) / o.denominator;
  }

  // Times beyond 32 bits, whole quotients u (zero included) and the
  // singular times; sample() sorts out which rule applies.
  void flags(const Lanes& x, const Operands<Lanes>& o, LaneMask& m) const {
    Lanes limit, abs_v;
    broadcast(limit, whole_limit_);
    magnitude(abs_v, x);
    const LaneMask fits = (LaneMask)(abs_v < limit);
    const Lanes u_fits = (Lanes)((LaneMask)o.u & fits);
    const Lanes whole = __builtin_convertvector(
        __builtin_convertvector(u_fits, LaneInts), Lanes);
    LaneMask singular;
    singular_.flags(abs_v, singular);
    m = ~fits | (LaneMask)(whole == o.u) | singular;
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

  double near_singular(double abs_x) const {
    const double y = distance_angle(two_alpha_, abs_x, Td_, half_pi);
    const double u = abs_x / Td_;
    const double w = pi * u;
    return ((half_pi * (std::sin(w) / w)) * sin_ratio(y)) /
           (1.0 + two_alpha_ * u);
  }

  double Td_;
  double two_alpha_;
  double pi_alpha_;
  bool accurate_;
  SingularBand singular_;
  // 2^31 for a period of at least one sample, so that |u| <= |x| < 2^31
  // fits 32 bits; 0 for a zero or NaN period.
  double whole_limit_;
};

// Square-root raised cosine without its usual factor 1/T, u = x / Td:
//
//   g(u) = [sin(pi u (1 - alpha)) + 4 alpha u cos(pi u (1 + alpha))]
//          / [pi u (1 - (4 alpha u)^2)].
//
// Its removable singularities take their limits:
//   u = 0            1 - alpha + 4 alpha / pi (the peak); the accurate form
//                    also for |u| < 2^-1000, where the products of the
//                    formula would lose bits as subnormals and the pulse
//                    equals its peak to far beyond double precision
//   u = +-1/(4 alpha), reference, at the computed singular time exactly:
//     (alpha / sqrt 2) [(1 + 2/pi) sin(pi/(4 alpha)) + (1 - 2/pi) cos(pi/(4 alpha))]
//   accurate, within the band: with y = pi alpha (|u| - 1/(4 alpha)),
//     sin(pi u (1 - alpha)) + cos(pi u (1 + alpha)) = -2 sin(y) cos(pi u - pi/4)
//     and 1 - (4 alpha u)^2 = -4 alpha (|u| - 1/(4 alpha)) (1 + 4 alpha |u|),
//     so that
//     g(u) = [(pi / 2) (sin(y) / y) cos(pi |u| - pi/4) - cos(pi |u| (1 + alpha))]
//            / [pi |u| (1 + 4 alpha |u|)].
// The reference limit depends on alpha only, so it is computed once per
// call, and only by the reference rule, which uses it.
class SqrtRaisedCosine {
 public:
  static constexpr bool kCosines = true;
  static constexpr bool kFactor = true;
  static constexpr bool kFlags = true;

  explicit SqrtRaisedCosine(const PulseParams& p)
      : Td_(p.Td),
        b_(p.alpha * 4.0),
        sin_scale_((1.0 - p.alpha) * pi),
        cos_scale_((1.0 + p.alpha) * pi),
        peak_((1.0 - p.alpha) + (b_ / pi)),
        accurate_(p.accurate),
        singular_(p, b_),
        singular_value_(p.accurate ? 0.0 : singular_limit(p.alpha, b_)) {}

  double sample(double x) const {
    if (x == 0.0 || (accurate_ && std::fabs(x / Td_) < tiny)) return peak_;
    const double abs_x = std::fabs(x);
    if (singular_.contains(abs_x)) {
      return accurate_ ? near_singular(abs_x) : singular_value_;
    }
    return formula(*this, x);
  }

  template <typename V>
  void operands(const V& x, Operands<V>& o) const {
    o.u = x / Td_;
    o.sin_arg = sin_scale_ * o.u;
    o.factor = o.u * b_;  // w
    o.cos_arg = cos_scale_ * o.u;
    o.denominator = (pi * o.u) * (1.0 - (o.factor * o.factor));
  }

  template <typename V>
  void value(const Operands<V>& o, const V& s, const V& cos_v, V& y) const {
    y = ((cos_v * o.factor) + s) / o.denominator;
  }

  // Time zero, tiny quotients and the singular times.
  void flags(const Lanes& x, const Operands<Lanes>& o, LaneMask& m) const {
    Lanes zero, small, abs_v, abs_u;
    broadcast(zero, 0.0);
    broadcast(small, tiny);
    magnitude(abs_v, x);
    magnitude(abs_u, o.u);
    LaneMask singular;
    singular_.flags(abs_v, singular);
    m = (LaneMask)(x == zero) | (LaneMask)(abs_u < small) | singular;
  }

 private:
  static constexpr double tiny = 0x1p-1000;
  static constexpr double sqrt2 = 1.4142135623730951;
  static constexpr double C1 = 1.6366197723675815;  // 1 + 2/pi, as rounded
  static constexpr double C2 = 0.3633802276324186;  // 1 - 2/pi, as rounded

  static double singular_limit(double alpha, double b) {
    const double v = pi / b;
    return (alpha / sqrt2) * ((C1 * std::sin(v)) + (std::cos(v) * C2));
  }

  double near_singular(double abs_x) const {
    const double y = distance_angle(b_, abs_x, Td_, quarter_pi);
    const double u = abs_x / Td_;
    const double w = pi * u;
    const double numerator = (half_pi * sin_ratio(y)) * std::cos(w - quarter_pi) -
                             std::cos(cos_scale_ * u);
    return numerator / (w * (1.0 + b_ * u));
  }

  double Td_;
  double b_;
  double sin_scale_;
  double cos_scale_;
  double peak_;
  bool accurate_;
  SingularBand singular_;
  double singular_value_;
};


TOLMAVEN_VARIANT_END

#endif
