// The sinc formula for the vector passes of elementwise_passes.h.
#ifndef TOLMAVEN_CORE_SINC_FORMULA_H
#define TOLMAVEN_CORE_SINC_FORMULA_H

#include "core/elementwise_passes.h"
#include "core/lanes.h"

TOLMAVEN_VARIANT_BEGIN

// sinc(x) = sin(x) / x in radians, no factor pi; exactly 1 at x = +-0.
// Every other element, subnormals and NaN included, takes the quotient.
// sin(0) is cheap, so no element needs the rules: sin is called for every
// element and the ones are put in with the quotient.
struct Sinc {
  static constexpr bool kCosines = false;
  static constexpr bool kFactor = false;
  static constexpr bool kFlags = false;

  double sample(double x) const { return formula(*this, x); }

  template <typename V>
  void operands(const V& x, Operands<V>& o) const {
    o.sin_arg = x;
    o.denominator = x;
  }

  template <typename V>
  void value(const Operands<V>& o, const V& sin_v, const V&, V& y) const {
    y = sin_v / o.denominator;
    replace_at_zero(o.denominator, 1.0, y);
  }

  void flags(const Lanes&, const Operands<Lanes>&, LaneMask&) const {}
};

TOLMAVEN_VARIANT_END

#endif
