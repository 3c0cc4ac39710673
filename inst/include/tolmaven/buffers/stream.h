// The stateful filter, UpfirdnFilter: upfirdn() a block at a time into
// caller-owned buffers. Part of <tolmaven/buffers.h>, which states the
// contract on threads; include that header rather than this one.
#ifndef TOLMAVEN_BUFFERS_STREAM_H
#define TOLMAVEN_BUFFERS_STREAM_H

#include <complex>
#include <cstddef>
#include <utility>

#include "connection.h"

namespace tolmaven {

// Whether a filter's signal is real or complex.
enum class Samples { real, complex };

// In this file's fetch layer (connection.h).
inline namespace TOLMAVEN_FETCH_LAYER {

// upfirdn() a block at a time: made from taps, up and down, it takes a
// signal in blocks of any lengths (empty and shorter than the filter
// included) and returns for each block the outputs that block completes,
// outputs(n) of them for n samples; flush() returns the rest, tail() of
// them, and starts the filter on a new signal. Joined in order, the
// outputs are the bits of upfirdn() of the whole signal, however it was
// cut. The filter holds a copy of the taps and the last samples that
// outputs to come need (at most m / up + down + 2 of them, and up to 8192
// more while it takes a block, whatever the block's length), allocated in
// tolmaven's library.
//
// Copies are independent continuations from the same state; reset()
// starts a new signal. Nothing here throws or calls R once connect() has
// run (or the filter was made on R's main thread), so each filter may be
// used on a thread of its own; one filter must not be used by two threads
// at once. Failures are reported as the buffer functions report them:
// - a filter that could not be made or copied (no taps, up or down 0 or
//   above 2^31 - 1, memory short, or another thread before connect()) is
//   not valid(): outputs() and tail() give std::size_t(-1), block() and
//   flush() false;
// - block() and flush() return false, and change and write nothing, where
//   out's type does not match the filter (double outputs for real taps
//   and a real signal, std::complex<double> otherwise), where the signal
//   would grow longer than upfirdn_length() allows, or where memory is
//   short.
class UpfirdnFilter {
 public:
  // A filter that is not valid().
  UpfirdnFilter() noexcept {}

  // Real or complex taps h[0 .. m - 1], for a real or complex signal.
  UpfirdnFilter(const double* h, std::size_t m, std::size_t up,
                std::size_t down, Samples signal = Samples::real) noexcept {
    make(h, m, false, signal, up, down);
  }
  UpfirdnFilter(const std::complex<double>* h, std::size_t m, std::size_t up,
                std::size_t down, Samples signal = Samples::real) noexcept {
    make(detail::doubles(h), m, true, signal, up, down);
  }

  // A copy that is not valid() where memory is short.
  UpfirdnFilter(const UpfirdnFilter& other) noexcept
      : r_(other.r_),
        x_complex_(other.x_complex_),
        h_complex_(other.h_complex_) {
    if (other.state_ != nullptr) state_ = r_->stream_filter_copy(other.state_);
  }
  UpfirdnFilter(UpfirdnFilter&& other) noexcept { swap(other); }
  UpfirdnFilter& operator=(UpfirdnFilter other) noexcept {
    swap(other);
    return *this;
  }
  ~UpfirdnFilter() {
    if (state_ != nullptr) r_->stream_filter_free(state_);
  }

  bool valid() const noexcept { return state_ != nullptr; }
  // Whether outputs are complex: the taps or the signal are.
  bool complex_outputs() const noexcept { return x_complex_ || h_complex_; }

  // The outputs block() of n samples would write.
  std::size_t outputs(std::size_t n) const noexcept {
    return valid() ? r_->stream_filter_outputs(state_, n) : std::size_t(-1);
  }
  // The outputs flush() would write.
  std::size_t tail() const noexcept {
    return valid() ? r_->stream_filter_tail(state_) : std::size_t(-1);
  }

  // The next n samples x; the outputs they complete into out, which must
  // hold outputs(n) and not overlap x. A real signal with real taps:
  bool block(const double* x, std::size_t n, double* out) noexcept {
    return take(x, n, false, out, false);
  }
  // A real signal with complex taps:
  bool block(const double* x, std::size_t n, std::complex<double>* out) noexcept {
    return take(x, n, false, reinterpret_cast<double*>(out), true);
  }
  // A complex signal:
  bool block(const std::complex<double>* x, std::size_t n,
             std::complex<double>* out) noexcept {
    return take(detail::doubles(x), n, true, reinterpret_cast<double*>(out), true);
  }

  // The rest of the outputs into out, which must hold tail(); then the
  // filter is as reset() leaves it.
  bool flush(double* out) noexcept { return end(out, false); }
  bool flush(std::complex<double>* out) noexcept {
    return end(reinterpret_cast<double*>(out), true);
  }

  // Back to the start of a new signal.
  void reset() noexcept {
    if (valid()) r_->stream_filter_reset(state_);
  }

  void swap(UpfirdnFilter& other) noexcept {
    std::swap(r_, other.r_);
    std::swap(state_, other.state_);
    std::swap(x_complex_, other.x_complex_);
    std::swap(h_complex_, other.h_complex_);
  }

 private:
  void make(const double* h, std::size_t m, bool h_complex, Samples signal,
            std::size_t up, std::size_t down) noexcept {
    r_ = detail::buffer_routines();
    x_complex_ = signal == Samples::complex;
    h_complex_ = h_complex;
    if (r_ != nullptr) {
      state_ = r_->stream_filter_new(h, m, h_complex, x_complex_, up, down);
    }
  }
  bool fits(bool x_complex, bool out_complex) const noexcept {
    return valid() && x_complex == x_complex_ && out_complex == complex_outputs();
  }
  bool take(const double* x, std::size_t n, bool x_complex, double* out,
            bool out_complex) noexcept {
    return fits(x_complex, out_complex) &&
           r_->stream_filter_block(state_, x, n, out);
  }
  bool end(double* out, bool out_complex) noexcept {
    if (!fits(x_complex_, out_complex)) return false;
    r_->stream_filter_flush(state_, out);
    return true;
  }

  const detail::Routines* r_ = nullptr;
  UpfirdnFilterState* state_ = nullptr;
  bool x_complex_ = false;
  bool h_complex_ = false;
};

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#endif
