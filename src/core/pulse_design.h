// The pulses for filter design: the accurate pulse with the checks of R's
// pulse(), and pulse-shaping filter taps, the accurate pulse sampled at
// the whole sample times of a filter of span symbols, then scaled. The one
// implementation behind pulse() and pulse_taps() in R and in the C++ API.
// Shapes, scales and outcomes are plain ints, as they cross to other
// packages; a refused design is one with alpha outside [0, 1] or NaN, span
// or sps 0, an odd span * sps or one of 2^31 - 1 or more, an offset that
// is not finite, or a shape or scale not among the codes; kAllZero taps no
// scale but kUnscaled serves.
#ifndef TOLMAVEN_CORE_PULSE_DESIGN_H
#define TOLMAVEN_CORE_PULSE_DESIGN_H

#include <cstddef>

#include "core/codes.h"

namespace tolmaven {
namespace core {

// Shapes (PulseShape), scales (TapScale) and outcomes (TapsOutcome) are
// the codes of core/codes.h.

// Whether pulse() accepts the parameters: alpha in [0, 1], sps a finite
// whole number of at least 1, the shape one of PulseShape's.
bool pulse_accepted(double alpha, double sps, int shape) noexcept;

// The accurate pulse of the shape at the n times t, into out (which may be
// t itself): accurate_rcosine() or accurate_sqrtrcosine() (kernels.h).
// false, with nothing written, where pulse_accepted() refuses.
bool pulse(const double* t, std::size_t n, double alpha, double sps,
           int shape, double* out) noexcept;

// span * sps + 1, or 0 when pulse_taps() refuses that span and sps.
std::size_t pulse_taps_length(std::size_t span, std::size_t sps) noexcept;

// The pulse at the sample times of taps first .. first + count - 1,
// unscaled: tap k at (k - span * sps / 2) + offset, rounded once. false,
// with nothing written, where pulse_taps() refuses the parameters.
bool pulse_tap_values(double alpha, std::size_t span, std::size_t sps,
                      int shape, double offset, std::size_t first,
                      std::size_t count, double* out) noexcept;

// The n unscaled taps scaled in place, as R scales a vector: the peak is
// max(abs(taps)); taps whose peak is below 2^-500 are first divided by it
// (else their squares would underflow), unless the scale is kPeak; the
// energy is the square root of the sum of the squares and the gain the
// sum of the taps, each sum accumulated in long double as R's sum() does;
// then each tap is divided by the scale. kAllZero or kZeroSum leave the
// taps as they are.
int scale_pulse_taps(double* taps, std::size_t n, int scale) noexcept;

// The energy divisor of kEnergy: the square root of the sum of the
// squares, accumulated as above. Filters scaled alike by one divisor (the
// arms of a polyphase bank) divide by this of one of them.
double pulse_taps_energy(const double* taps, std::size_t n) noexcept;

// The whole design into out[0 .. pulse_taps_length(span, sps) - 1]:
// pulse_tap_values(), then scale_pulse_taps(); a TapsOutcome.
int pulse_taps(double alpha, std::size_t span, std::size_t sps, int shape,
               int scale, double offset, double* out) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
