// The .Call routines of modulate(), demodulate(), llr(), the error counts
// of simulate_ber() and add_noise(): thin bindings over
// core/constellation_decisions.h and core/noise_addition.h.
// The R functions check the arguments that these routines do not.
#ifndef TOLMAVEN_CONSTELLATION_ROUTINES_H
#define TOLMAVEN_CONSTELLATION_ROUTINES_H

#include <Rinternals.h>

extern "C" {

// Bits (integer, logical or double 0/1) to labels; for a bit that is not
// 0 or 1, its position (from 1) as a double instead.
SEXP tolmaven_bits_to_labels(SEXP bits, SEXP k);
SEXP tolmaven_labels_to_bits(SEXP labels, SEXP k);
SEXP tolmaven_map_labels(SEXP labels, SEXP points);
// Hard decisions: `family` core::kPskFamily (`size` M, `parameter` the
// phase) or core::kQamFamily (`size` the levels per axis, `parameter` the
// half spacing); NA for a sample with NaN or NA in it.
SEXP tolmaven_decide_labels(SEXP x, SEXP family, SEXP size, SEXP parameter,
                            SEXP label_at);
// The two steps of modulate() and demodulate() in one: bits to points
// (or, for a bad bit, its position as for tolmaven_bits_to_labels()), and
// samples to the bits of their decisions.
SEXP tolmaven_map_bits(SEXP bits, SEXP k, SEXP points);
SEXP tolmaven_decide_bits(SEXP x, SEXP family, SEXP size, SEXP parameter,
                          SEXP label_at, SEXP k);
SEXP tolmaven_bit_llrs(SEXP x, SEXP points, SEXP k, SEXP denominator,
                       SEXP exact);
SEXP tolmaven_bit_errors(SEXP sent, SEXP decided, SEXP k);

// add_noise(): x + sd * z (noise_routines.cpp).
SEXP tolmaven_add_noise(SEXP x, SEXP z, SEXP sd);

}  // extern "C"

#endif
