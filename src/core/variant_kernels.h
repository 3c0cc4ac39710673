// One build's kernels and its table (Variant), from the formulas and the
// FIR engine: included once by each variant_*.cpp, with TOLMAVEN_VARIANT
// set to the build's namespace.
#ifndef TOLMAVEN_CORE_VARIANT_KERNELS_H
#define TOLMAVEN_CORE_VARIANT_KERNELS_H

#include <cmath>
#include <cstddef>

#include "core/fir_phase.h"
#include "core/pulse_formulas.h"
#include "core/sinc_formula.h"
#include "core/upfirdn_phases.h"
#include "core/variants.h"

TOLMAVEN_VARIANT_BEGIN

// Both pulses on buffers: the period truncated to whole samples, element i
// computed from t[i] alone.
template <typename Pulse, bool accurate>
void pulse_values(const double* t, std::size_t n, double alpha, double T,
                  double* out) {
  const Pulse pulse(PulseParams{alpha, std::trunc(T), accurate});
  evaluate(pulse, t, out, static_cast<std::ptrdiff_t>(n));
}

void sinc_values(const double* x, std::size_t n, double* out) {
  evaluate(Sinc(), x, out, static_cast<std::ptrdiff_t>(n));
}

void conv_values(const double* x, std::size_t n, const double* h, std::size_t m,
                 std::size_t first, std::size_t count, double* out) {
  const Phase c{{x, static_cast<std::ptrdiff_t>(n), 1, h, 1, static_cast<std::ptrdiff_t>(m)},
                1, 0};
  c.outputs(static_cast<std::ptrdiff_t>(first), static_cast<std::ptrdiff_t>(count),
            Destination{out, 1, 1});
}

void upfirdn_values(const double* x, std::size_t n, bool x_complex,
                    const double* h, std::size_t m, bool h_complex,
                    const UpfirdnRate& rate, std::size_t first, std::size_t count,
                    double* out) {
  upfirdn_outputs(x, static_cast<std::ptrdiff_t>(n), x_complex, h,
                  static_cast<std::ptrdiff_t>(m), h_complex, rate,
                  static_cast<std::ptrdiff_t>(first),
                  static_cast<std::ptrdiff_t>(count), out);
}

TOLMAVEN_VARIANT_END

namespace tolmaven {
namespace core {
namespace TOLMAVEN_VARIANT {

#define TOLMAVEN_STRING(name) #name
#define TOLMAVEN_NAME_OF(name) TOLMAVEN_STRING(name)

const Variant variant = {  // declared extern in variants.h
    TOLMAVEN_NAME_OF(TOLMAVEN_VARIANT),
    kLanes,
    &pulse_values<RaisedCosine, false>,
    &pulse_values<SqrtRaisedCosine, false>,
    &pulse_values<RaisedCosine, true>,
    &pulse_values<SqrtRaisedCosine, true>,
    &sinc_values,
    &conv_values,
    &upfirdn_values,
};

#undef TOLMAVEN_NAME_OF
#undef TOLMAVEN_STRING

}  // namespace TOLMAVEN_VARIANT
}  // namespace core
}  // namespace tolmaven

#endif
