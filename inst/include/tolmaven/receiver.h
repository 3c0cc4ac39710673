// tolmaven's receiver loops for C++ code in other packages, with or
// without Rcpp: symbol timing recovery, carrier recovery and adaptive
// equalisers, each a stream that takes a signal in blocks of any lengths
// into caller-owned buffers and gives, joined, the same bits as one call
// on the whole signal, and the same bits as R's timing_block(),
// carrier_block() and equalize_block() (see their help pages for the
// algorithms). Included by <tolmaven.h>; needs only the routine table of
// <tolmaven/buffers.h> (tolmaven/buffers/connection.h), so it may be
// included alone, with or without Rcpp. Like UpfirdnFilter, each loop is
// a type of its file's fetch layer (see <tolmaven/buffers.h>).
//
// A loop holds its state in tolmaven's library (allocated there with the C
// library's allocator, never through R), copies as an independent
// continuation, and calls no R API and throws nothing once connect() has
// run (or it was made on R's main thread), so each loop may run on a
// thread of its own; one loop must not be used by two threads at once.
// Made on R's main thread before connect(), a loop fetches the routines
// as connect() does, and where tolmaven cannot be loaded it leaves as
// connect() does: by R's error, or as Rcpp::LongjumpException where Rcpp
// was included first (so its constructors are not noexcept). A
// loop that could not be made (parameters refused, memory short, or made
// on another thread before connect()) is not valid(): its block functions
// return false or std::size_t(-1) and write nothing. The functions stop
// for no interrupt: a caller that runs long blocks on R's thread checks
// between them.
//
// Samples are std::complex<double>; times are in samples of the input,
// its first sample at 0; frequencies in cycles per symbol.
#ifndef TOLMAVEN_RECEIVER_H
#define TOLMAVEN_RECEIVER_H

#include <complex>
#include <cstddef>
#include <utility>

#include "buffers/connection.h"

namespace tolmaven {

// The decisions a loop takes: the nearest point of M-PSK (M = 2 to 64,
// points at phase + 2 pi p / M) or square M-QAM (M = 4 to 1024), of unit
// average energy as R's psk() and qam() make them; none by default.
struct Constellation {
  enum class Family : int { none = 0, psk = 1, qam = 2 };
  Family family;
  int M;
  double phase;

  Constellation() : family(Family::none), M(0), phase(0.0) {}
  Constellation(Family family_, int M_, double phase_)
      : family(family_), M(M_), phase(phase_) {}
  static Constellation psk(int M, double phase = 0.0) {
    return Constellation(Family::psk, M, phase);
  }
  static Constellation qam(int M) { return Constellation(Family::qam, M, 0.0); }
};

// R's detector = "ml", "gardner", "mm".
enum class TimingDetector : int { maximum_likelihood = 0, gardner = 1, mueller_muller = 2 };

// R's algorithm = "lms", "nlms", "cma".
enum class EqualizerAlgorithm : int { lms = 0, normalised_lms = 1, constant_modulus = 2 };

namespace detail {

inline const double* pairs(const std::complex<double>* z) {
  return reinterpret_cast<const double*>(z);
}
inline double* pairs(std::complex<double>* z) { return reinterpret_cast<double*>(z); }

// How each kind of state copies and frees itself.
template <typename State>
struct LoopCalls;
template <>
struct LoopCalls<TimingSyncState> {
  static TimingSyncState* copy(const Routines& r, const TimingSyncState* s) {
    return r.timing_sync_copy(s);
  }
  static void free(const Routines& r, TimingSyncState* s) { r.timing_sync_free(s); }
};
template <>
struct LoopCalls<CarrierSyncState> {
  static CarrierSyncState* copy(const Routines& r, const CarrierSyncState* s) {
    return r.carrier_sync_copy(s);
  }
  static void free(const Routines& r, CarrierSyncState* s) { r.carrier_sync_free(s); }
};
template <>
struct LoopCalls<EqualizerState> {
  static EqualizerState* copy(const Routines& r, const EqualizerState* s) {
    return r.equalizer_copy(s);
  }
  static void free(const Routines& r, EqualizerState* s) { r.equalizer_free(s); }
};

// A state owned: copies copy it (a copy that memory refuses is null),
// moves move it, and the last owner frees it.
template <typename State>
class LoopHandle {
 public:
  LoopHandle() noexcept {}
  LoopHandle(const Routines* r, State* state) noexcept : r_(r), state_(state) {}
  LoopHandle(const LoopHandle& other) noexcept : r_(other.r_) {
    if (other.state_ != nullptr) state_ = LoopCalls<State>::copy(*r_, other.state_);
  }
  LoopHandle(LoopHandle&& other) noexcept { swap(other); }
  LoopHandle& operator=(LoopHandle other) noexcept {
    swap(other);
    return *this;
  }
  ~LoopHandle() {
    if (state_ != nullptr) LoopCalls<State>::free(*r_, state_);
  }
  void swap(LoopHandle& other) noexcept {
    std::swap(r_, other.r_);
    std::swap(state_, other.state_);
  }

  const Routines* r_ = nullptr;
  State* state_ = nullptr;
};

}  // namespace detail

// The loops, which fetch the routine table, in this file's fetch layer
// (connection.h).
inline namespace TOLMAVEN_FETCH_LAYER {

// Symbol timing recovery, as R's timing_sync(): the square-root
// raised-cosine matched filter (alpha, span, sps) in `arms` polyphase arms
// with its derivative bank, a detector, and a second-order loop of noise
// bandwidth B_n T `bandwidth` and damping `damping`; the Mueller-Muller
// detector decides by `decisions`; the first symbol at `instant` (0 or
// more). Each block gives one matched-filter sample per symbol and the
// instant it was taken at.
class TimingSync {
 public:
  // A loop that is not valid().
  TimingSync() noexcept {}
  TimingSync(std::size_t sps, double alpha, std::size_t span, std::size_t arms,
             TimingDetector detector, double bandwidth, double damping,
             Constellation decisions = Constellation(), double instant = 0.0) {
    const detail::Routines* r = detail::buffer_routines();
    if (r == nullptr) return;
    h_ = detail::LoopHandle<TimingSyncState>(
        r, r->timing_sync_new(sps, alpha, span, arms, static_cast<int>(detector), bandwidth,
                              damping, static_cast<int>(decisions.family), decisions.M,
                              decisions.phase, instant));
  }

  bool valid() const noexcept { return h_.state_ != nullptr; }

  // The most symbols block() of n samples writes.
  std::size_t most_symbols(std::size_t n) const noexcept {
    return valid() ? h_.r_->timing_sync_most(h_.state_, n) : std::size_t(-1);
  }

  // The next n samples x; the symbols they complete into y and their
  // instants into instants, each of room for most_symbols(n). Returns
  // how many, or std::size_t(-1) (nothing written) for a loop that is not
  // valid().
  std::size_t block(const std::complex<double>* x, std::size_t n, std::complex<double>* y,
                    double* instants) noexcept {
    if (!valid()) return std::size_t(-1);
    return h_.r_->timing_sync_block(h_.state_, detail::pairs(x), n, detail::pairs(y),
                                    instants);
  }

  void swap(TimingSync& other) noexcept { h_.swap(other.h_); }

 private:
  detail::LoopHandle<TimingSyncState> h_;
};

// Carrier recovery at one sample per symbol, as R's carrier_sync(): a
// second-order phase-locked loop (Costas for PSK, decision directed for
// QAM) from `frequency` (cycles per symbol) and `phase` (radians), data
// aided over the preamble's symbols (copied), which the signal starts
// with.
class CarrierSync {
 public:
  // A loop that is not valid().
  CarrierSync() noexcept {}
  CarrierSync(Constellation constellation, double bandwidth, double damping,
              double frequency = 0.0, double phase = 0.0,
              const std::complex<double>* preamble = nullptr,
              std::size_t preamble_length = 0) {
    const detail::Routines* r = detail::buffer_routines();
    if (r == nullptr) return;
    h_ = detail::LoopHandle<CarrierSyncState>(
        r, r->carrier_sync_new(static_cast<int>(constellation.family), constellation.M,
                               constellation.phase, bandwidth, damping, phase, frequency,
                               detail::pairs(preamble), preamble_length));
  }

  bool valid() const noexcept { return h_.state_ != nullptr; }

  // The next n symbols x; the n symbols turned back into y, the phase each
  // was turned by into phases and the loop's frequency after each into
  // frequencies. false, with nothing written, for a loop that is not
  // valid().
  bool block(const std::complex<double>* x, std::size_t n, std::complex<double>* y,
             double* phases, double* frequencies) noexcept {
    return valid() && h_.r_->carrier_sync_block(h_.state_, detail::pairs(x), n,
                                                detail::pairs(y), phases, frequencies);
  }

  void swap(CarrierSync& other) noexcept { h_.swap(other.h_); }

 private:
  detail::LoopHandle<CarrierSyncState> h_;
};

// An adaptive linear equaliser, as R's equalizer(): `taps` complex taps
// at `sps` samples per symbol with delay `delay` (samples), adapted by
// LMS, normalised LMS or CMA with step `step`, trained on the training
// symbols (copied) that the signal starts with, then decision directed.
// The taps start at 1 on the middle tap ((taps - 1) / 2, as R's
// equalizer() with a count of taps), or as `initial` gives them (taps of
// them).
class Equalizer {
 public:
  // An equaliser that is not valid().
  Equalizer() noexcept {}
  Equalizer(Constellation constellation, std::size_t taps, EqualizerAlgorithm algorithm,
            double step, std::size_t sps, std::size_t delay,
            const std::complex<double>* training = nullptr, std::size_t training_length = 0,
            const std::complex<double>* initial = nullptr)
      : taps_(taps) {
    const detail::Routines* r = detail::buffer_routines();
    if (r == nullptr) return;
    h_ = detail::LoopHandle<EqualizerState>(
        r, r->equalizer_new(static_cast<int>(constellation.family), constellation.M,
                            constellation.phase, taps, detail::pairs(initial), sps, delay,
                            static_cast<int>(algorithm), step, detail::pairs(training),
                            training_length));
  }

  bool valid() const noexcept { return h_.state_ != nullptr; }
  std::size_t length() const noexcept { return taps_; }

  // The outputs block() of n samples writes.
  std::size_t outputs(std::size_t n) const noexcept {
    return valid() ? h_.r_->equalizer_outputs(h_.state_, n) : std::size_t(-1);
  }

  // The next n samples x; outputs(n) outputs into y and their errors into
  // errors. false, with nothing written, for an equaliser that is not
  // valid().
  bool block(const std::complex<double>* x, std::size_t n, std::complex<double>* y,
             std::complex<double>* errors) noexcept {
    return valid() && h_.r_->equalizer_block(h_.state_, detail::pairs(x), n,
                                             detail::pairs(y), detail::pairs(errors));
  }

  // The taps as they are now, length() of them, into w.
  bool taps(std::complex<double>* w) const noexcept {
    return valid() && h_.r_->equalizer_taps(h_.state_, detail::pairs(w));
  }

  void swap(Equalizer& other) noexcept {
    h_.swap(other.h_);
    std::swap(taps_, other.taps_);
  }

 private:
  detail::LoopHandle<EqualizerState> h_;
  std::size_t taps_ = 0;
};

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#endif
