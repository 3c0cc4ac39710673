// The receiver's loops as other packages hold them: opaque states made,
// copied and freed in this library, each owning its loop, its banks and
// the symbols it was given (a preamble, training), and the functions of
// the C++ API over them (inst/include/tolmaven/receiver.h wraps them in
// classes). Every function is noexcept: a state that cannot be made
// (parameters refused, memory short) is null, and a null state gives
// std::size_t(-1) or does nothing. Distinct states may be used on
// distinct threads at once.
#ifndef TOLMAVEN_CORE_LOOP_STATES_H
#define TOLMAVEN_CORE_LOOP_STATES_H

#include <cstddef>

namespace tolmaven {

// Opaque outside this library.
struct TimingSyncState;
struct CarrierSyncState;
struct EqualizerState;

namespace core {

// Timing recovery (timing_recovery.h): the matched filter of the
// square-root raised cosine (alpha, span, sps) in `arms` arms, a detector
// by its code, the loop's bandwidth B_n T and damping, the constellation
// of the Mueller-Muller decisions (family 0 for none) and the first
// symbol's instant (at least 0).
TimingSyncState* timing_sync_new(std::size_t sps, double alpha, std::size_t span,
                                 std::size_t arms, int detector, double bandwidth,
                                 double damping, int family, int M, double phase,
                                 double instant) noexcept;
TimingSyncState* timing_sync_copy(const TimingSyncState* state) noexcept;
void timing_sync_free(TimingSyncState* state) noexcept;
// The most symbols n more samples give.
std::size_t timing_sync_most(const TimingSyncState* state, std::size_t n) noexcept;
// n complex samples (pairs) in; the symbols (pairs) and their instants
// out; returns how many, or std::size_t(-1) for a null state.
std::size_t timing_sync_block(TimingSyncState* state, const double* x, std::size_t n,
                              double* y, double* instants) noexcept;

// Carrier recovery (carrier_recovery.h) for the constellation (family, M,
// phase of its first point), from a phase (radians) and a frequency
// (cycles per symbol), with a preamble of preamble_length symbols (pairs;
// copied).
CarrierSyncState* carrier_sync_new(int family, int M, double constellation_phase,
                                   double bandwidth, double damping, double phase,
                                   double frequency, const double* preamble,
                                   std::size_t preamble_length) noexcept;
CarrierSyncState* carrier_sync_copy(const CarrierSyncState* state) noexcept;
void carrier_sync_free(CarrierSyncState* state) noexcept;
// n symbols (pairs) in; n turned back (pairs), their phases and the
// frequencies after them out; false for a null state.
bool carrier_sync_block(CarrierSyncState* state, const double* x, std::size_t n,
                        double* y, double* phases, double* frequencies) noexcept;

// An adaptive equaliser (adaptive_equalizer.h) of `taps` taps, from the
// initial taps w (pairs; null for 1 on the middle tap,
// equalizer_middle_tap(), and 0 elsewhere), with training symbols (pairs;
// copied).
EqualizerState* equalizer_new(int family, int M, double phase, std::size_t taps,
                              const double* w, std::size_t sps, std::size_t delay,
                              int algorithm, double step, const double* training,
                              std::size_t training_length) noexcept;
EqualizerState* equalizer_copy(const EqualizerState* state) noexcept;
void equalizer_free(EqualizerState* state) noexcept;
// The outputs n more samples give.
std::size_t equalizer_outputs(const EqualizerState* state, std::size_t n) noexcept;
// n samples (pairs) in; equalizer_outputs(n) outputs and errors (pairs)
// out; false for a null state.
bool equalizer_block(EqualizerState* state, const double* x, std::size_t n, double* y,
                     double* errors) noexcept;
// The present taps (pairs) into w; false for a null state.
bool equalizer_taps(const EqualizerState* state, double* w) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
