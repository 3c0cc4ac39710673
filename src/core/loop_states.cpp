/*
 * Puts the receiver's three loops behind heap states that callers hold by pointer. Each maker
 * checks its parameters first, builds the state under a std::unique_ptr, sets the loop's starting
 * memory through restore() and only then releases the pointer, so a refusal or an exception on the
 * way frees what was built and gives null. The block functions pass samples to the loop, which
 * carries its memory from one block to the next, so the blocks of a signal must come in order.
 */
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/loop_states.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/adaptive_equalizer.h"
#include "core/carrier_recovery.h"
#include "core/timing_recovery.h"

namespace tolmaven {

// An aggregate whose implicit copy serves timing_sync_copy(). The design stays beside the loop
// because timing_sync_most() works from it.
struct TimingSyncState {
  core::TimingDesign design;
  core::TimingRecovery loop;
};

// Members are initialised in the order declared, and loop takes a pointer into preamble, so loop
// must stay last and preamble must not be resized afterwards.
struct CarrierSyncState {
  double bandwidth, damping;
  core::Slicer slicer;
  std::vector<double> preamble;
  core::CarrierRecovery loop;

  // The loop's initialiser reads the members, not the parameters: preamble_ has been moved from by
  // then. The vector holds re, im pairs, so 8 doubles are 4 symbols.
  CarrierSyncState(double bandwidth_, double damping_, const core::Slicer& slicer_,
                   std::vector<double> preamble_)
      : bandwidth(bandwidth_),
        damping(damping_),
        slicer(slicer_),
        preamble(std::move(preamble_)),
        loop(bandwidth, damping, slicer, preamble.data(), preamble.size() / 2) {}
  // The copy's loop reads the copy's preamble.
  CarrierSyncState(const CarrierSyncState& other)
      : CarrierSyncState(other.bandwidth, other.damping, other.slicer, other.preamble) {
    // The delegated constructor leaves a loop at its beginning; this brings it to where the other
    // one stands.
    loop.restore(other.loop.memory());
  }
};

// As in CarrierSyncState, loop points into an earlier member, here training, and so must be
// declared after it.
struct EqualizerState {
  core::EqualizerDesign design;
  core::Slicer slicer;
  std::vector<double> training;
  core::AdaptiveEqualizer loop;

  EqualizerState(const core::EqualizerDesign& design_, const core::Slicer& slicer_,
                 std::vector<double> training_)
      : design(design_),
        slicer(slicer_),
        training(std::move(training_)),
        loop(design, slicer, training.data(), training.size() / 2) {}
  // The copy's loop reads the copy's training.
  EqualizerState(const EqualizerState& other)
      : EqualizerState(other.design, other.slicer, other.training) {
    core::EqualizerMemory m;
    // Both buffers hold complex values as pairs: 11 taps need 22 doubles in each.
    std::vector<double> taps(2 * design.taps), held(2 * design.taps);
    other.loop.save(m, taps.data(), held.data());
    loop.restore(m, taps.data(), held.data());
  }
};

namespace core {
namespace {

// A new object, or null where memory is short.
template <typename T, typename... Args>
T* made(Args&&... args) noexcept {
  // The callers are noexcept, so an exception that got past here would end the process.
  try {
    return new T(std::forward<Args>(args)...);
  } catch (...) {
    return nullptr;
  }
}

// With n = 0 the pointer is not touched, so null is accepted for no symbols; n = 3 copies 6
// doubles.
std::vector<double> copied(const double* pairs, std::size_t n) {
  return n == 0 ? std::vector<double>() : std::vector<double>(pairs, pairs + 2 * n);
}

}  // namespace

TimingSyncState* timing_sync_new(std::size_t sps, double alpha, std::size_t span,
                                 std::size_t arms, int detector, double bandwidth,
                                 double damping, int family, int M, double phase,
                                 double instant) noexcept {
  TimingDesign design;
  const Slicer slicer = family == kNoFamily ? Slicer() : Slicer(family, M, phase);
  // timing_design() fills in design, which sizes everything below. A constellation that is given
  // must be valid, and the Mueller-Muller detector needs a valid one in every case; other
  // detectors may go without by passing kNoFamily.
  if (!timing_design(sps, alpha, span, arms, detector, bandwidth, damping, design) ||
      (family != kNoFamily && !slicer.valid()) ||
      (detector == kMuellerMuller && !slicer.valid())) {
    return nullptr;
  }
  try {
    // One row of length values per arm, so 32 arms of 65 take 2080 doubles in each vector. The
    // allocations sit inside the try because they can throw.
    std::vector<double> bank(design.arms * design.length), slopes(bank.size());
    timing_banks(design, alpha, span, bank.data(), slopes.data());
    std::unique_ptr<TimingSyncState> state(new TimingSyncState{
        design, TimingRecovery(design, bank.data(), slopes.data(), slicer)});
    // Zero samples stand in for the signal before the first block.
    const std::vector<double> zeros(2 * timing_history(design), 0.0);
    if (!state->loop.restore(timing_start(design, instant), zeros.data())) return nullptr;
    return state.release();
  } catch (...) {
    return nullptr;
  }
}

TimingSyncState* timing_sync_copy(const TimingSyncState* state) noexcept {
  return state == nullptr ? nullptr : made<TimingSyncState>(*state);
}

void timing_sync_free(TimingSyncState* state) noexcept { delete state; }

// The bound comes from the design and n alone, not from where the loop stands. The null result is
// the largest std::size_t, so test for it before sizing a buffer.
std::size_t timing_sync_most(const TimingSyncState* state, std::size_t n) noexcept {
  return state == nullptr ? std::size_t(-1) : timing_most_symbols(state->design, n);
}

// Size the outputs with timing_sync_most() first: y takes two doubles for each symbol, instants
// one.
std::size_t timing_sync_block(TimingSyncState* state, const double* x, std::size_t n,
                              double* y, double* instants) noexcept {
  return state == nullptr ? std::size_t(-1) : state->loop.run(x, n, y, instants);
}

CarrierSyncState* carrier_sync_new(int family, int M, double constellation_phase,
                                   double bandwidth, double damping, double phase,
                                   double frequency, const double* preamble,
                                   std::size_t preamble_length) noexcept {
  const Slicer slicer(family, M, constellation_phase);
  // Refusing here, before the try, means that bad parameters cost no allocation.
  if (!carrier_accepted(bandwidth, damping, slicer)) return nullptr;
  try {
    std::unique_ptr<CarrierSyncState> state(new CarrierSyncState(
        bandwidth, damping, slicer, copied(preamble, preamble_length)));
    if (!state->loop.restore(carrier_start(phase, frequency))) return nullptr;
    return state.release();
  } catch (...) {
    return nullptr;
  }
}

CarrierSyncState* carrier_sync_copy(const CarrierSyncState* state) noexcept {
  return state == nullptr ? nullptr : made<CarrierSyncState>(*state);
}

void carrier_sync_free(CarrierSyncState* state) noexcept { delete state; }

bool carrier_sync_block(CarrierSyncState* state, const double* x, std::size_t n,
                        double* y, double* phases, double* frequencies) noexcept {
  if (state == nullptr) return false;
  state->loop.run(x, n, y, phases, frequencies);
  return true;
}

EqualizerState* equalizer_new(int family, int M, double phase, std::size_t taps,
                              const double* w, std::size_t sps, std::size_t delay,
                              int algorithm, double step, const double* training,
                              std::size_t training_length) noexcept {
  const Slicer slicer(family, M, phase);
  const EqualizerDesign design{taps, sps, delay, algorithm, step};
  if (!equalizer_accepted(design, slicer)) return nullptr;
  try {
    std::unique_ptr<EqualizerState> state(
        new EqualizerState(design, slicer, copied(training, training_length)));
    // Tap k has its real part at 2k and its imaginary part at 2k + 1, so the default sets a single
    // real 1 and leaves every other part 0.
    std::vector<double> initial(2 * taps, 0.0);
    if (w != nullptr) {
      initial.assign(w, w + 2 * taps);
    } else {
      initial[2 * equalizer_middle_tap(taps)] = 1.0;
    }
    const std::vector<double> zeros(2 * taps, 0.0);
    if (!state->loop.restore(EqualizerMemory(), initial.data(), zeros.data())) return nullptr;
    return state.release();
  } catch (...) {
    return nullptr;
  }
}

EqualizerState* equalizer_copy(const EqualizerState* state) noexcept {
  return state == nullptr ? nullptr : made<EqualizerState>(*state);
}

void equalizer_free(EqualizerState* state) noexcept { delete state; }

// The loop itself gives this count, so ask before equalizer_block() moves it on, and size y and
// errors at two doubles for each output.
std::size_t equalizer_outputs(const EqualizerState* state, std::size_t n) noexcept {
  return state == nullptr ? std::size_t(-1) : state->loop.outputs(n);
}

bool equalizer_block(EqualizerState* state, const double* x, std::size_t n, double* y,
                     double* errors) noexcept {
  if (state == nullptr) return false;
  state->loop.run(x, n, y, errors);
  return true;
}

// Needs room for 2 * taps doubles in w, and leaves the loop unchanged.
bool equalizer_taps(const EqualizerState* state, double* w) noexcept {
  if (state == nullptr) return false;
  state->loop.taps(w);
  return true;
}

}  // namespace core
}  // namespace tolmaven
