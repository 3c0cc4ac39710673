// tolmaven's buffer functions for C++ code in other R packages, with or
// without Rcpp: plain C++ types, caller-owned memory. Declare
// `LinkingTo: tolmaven` and `Imports: tolmaven` in DESCRIPTION and include
// this header (before or after Rcpp or RcppArmadillo); the functions fetch
// tolmaven's registered routines through R_GetCCallable, loading its
// namespace if needed. <tolmaven.h> adds the functions on Rcpp vectors.
//
// Thread safety: the buffer functions read and write caller-owned memory
// only; they allocate nothing, call no R API and throw nothing, so any
// number of threads may call them at once. Their addresses are fetched
// through R on first use: call tolmaven::connect() once on R's main thread
// before calling one from another thread. Called from another thread
// before that (where the platform tells threads apart: Linux, macOS),
// rcosine(), sqrtrcosine(), pulse() and upfirdn() (real or complex)
// return false and write nothing, pulse_taps() TapsOutcome::not_connected,
// while sinc() and conv(), which return nothing, fill their outputs with
// NaN, and upfirdn_length(), conv_length() and pulse_taps_length() return
// std::size_t(-1); an UpfirdnFilter made there is not valid(). None calls
// R from the wrong thread. Fetching is an R call: where
// tolmaven cannot be loaded it raises R's error, which leaves the C++ stack
// by a long jump, so connect() where an R error may be raised (with Rcpp
// included first, the header fetches under Rcpp::unwindProtect instead, and
// the error reaches the caller as Rcpp::LongjumpException).
//
// Buffers: `out` of the element-wise functions (rcosine, sqrtrcosine,
// pulse, sinc) may be their input itself, for an in-place call, but must not
// overlap it otherwise; `out` of conv() and upfirdn() must not overlap x or
// h. Outputs asked for beyond the end of the result (first + count past
// conv_length() or upfirdn_length(), in exact arithmetic) are zeros. The
// cost grows with count and the taps, never with first or with up and
// down.
//
// Besides the kernels: the design functions pulse() and pulse_taps(),
// complex upfirdn() (overloads on std::complex<double>), and the stateful
// filter UpfirdnFilter, each in a section of its own below. The filter
// alone allocates: its state, with the C library's allocator in tolmaven's
// library, never through R; it too calls no R API and throws nothing.
//
// Times and symbol periods are in samples. No function modifies its
// inputs, except where out is the input itself.
#ifndef TOLMAVEN_BUFFERS_H
#define TOLMAVEN_BUFFERS_H

#include <atomic>
#include <complex>
#include <cstddef>
#include <limits>
#include <utility>
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>
#endif

#include "routines.h"

#include <R_ext/Rdynload.h>

namespace tolmaven {
namespace detail {

// Every registered routine, by its registered name.
struct Routines {
#define TOLMAVEN_ROUTINE_FIELD(name, type, implementation) routine::type name;
  TOLMAVEN_ROUTINES(TOLMAVEN_ROUTINE_FIELD)
#undef TOLMAVEN_ROUTINE_FIELD
};

// The table once it is filled; null before. Constant-initialized, so that
// an R error while fetching leaves no static initialization half done.
inline std::atomic<const Routines*>& fetched_routines() {
  static std::atomic<const Routines*> table{nullptr};
  return table;
}

// Fills the table, on R's main thread; nothing with a destructor is alive
// here, so R's error may jump out.
inline SEXP fetch_routines(void*) {
  if (fetched_routines().load(std::memory_order_acquire)) return R_NilValue;
  // getNamespace() loads tolmaven if needed, or fails with R's error.
  SEXP name = PROTECT(Rf_mkString("tolmaven"));
  R_FindNamespace(name);
  UNPROTECT(1);
  static Routines table;
#define TOLMAVEN_ROUTINE_FETCH(name, type, implementation) \
  table.name = reinterpret_cast<routine::type>(            \
      reinterpret_cast<void (*)()>(R_GetCCallable("tolmaven", #name)));
  TOLMAVEN_ROUTINES(TOLMAVEN_ROUTINE_FETCH)
#undef TOLMAVEN_ROUTINE_FETCH
  fetched_routines().store(&table, std::memory_order_release);
  return R_NilValue;
}

inline const Routines& routines() {
  const Routines* table = fetched_routines().load(std::memory_order_acquire);
  if (table == nullptr) {
#ifdef Rcpp_hpp
    Rcpp::unwindProtect(fetch_routines, nullptr);
#else
    fetch_routines(nullptr);
#endif
    table = fetched_routines().load(std::memory_order_acquire);
  }
  return *table;
}

// Whether this is the process's first thread, where R runs; true where the
// platform cannot tell.
inline bool on_main_thread() {
#if defined(__linux__)
  return getpid() == static_cast<pid_t>(syscall(SYS_gettid));
#elif defined(__APPLE__)
  return pthread_main_np() != 0;
#else
  return true;
#endif
}

// The table for a buffer function: fetched already, or fetched now on R's
// main thread; null on another thread before connect(), where fetching
// would call R from the wrong thread.
inline const Routines* buffer_routines() {
  const Routines* table = fetched_routines().load(std::memory_order_acquire);
  if (table != nullptr || !on_main_thread()) return table;
  return &routines();
}

// For the buffer functions that return nothing: before connect() on
// another thread they fill out[0 .. count - 1] with NaN instead, where
// stopping the process would take R with it.
inline const Routines* buffer_routines_or_nan(double* out, std::size_t count) {
  const Routines* table = buffer_routines();
  if (table == nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = std::numeric_limits<double>::quiet_NaN();
    }
  }
  return table;
}

}  // namespace detail

// Fetches the addresses of all of tolmaven's routines, on R's main thread.
inline void connect() { detail::routines(); }

// The raised-cosine pulse at the n times t[0 .. n - 1], into out[0 .. n - 1]:
// sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2) with u = t / trunc(T),
// exactly 1 at t = 0 and exactly 0 at the nonzero whole multiples of the
// period; at the singular times +-trunc(T) / (2 alpha) the mean of the
// formula 1e-10 samples to either side. Returns false, and writes nothing,
// when alpha is below 0 or above 1 or T is at most 0 (NaN passes).
inline bool rcosine(const double* t, std::size_t n, double alpha, double T,
                    double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->rcosine_buffers(t, n, alpha, T, out);
}

// The square-root raised-cosine pulse without its factor 1/T, peak
// 1 - alpha + 4 alpha / pi, with its closed-form limits at the singular
// times +-trunc(T) / (4 alpha); parameters and result as rcosine().
inline bool sqrtrcosine(const double* t, std::size_t n, double alpha,
                        double T, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->sqrtrcosine_buffers(t, n, alpha, T, out);
}

// sin(x) / x element by element, exactly 1 where x is zero.
inline void sinc(const double* x, std::size_t n, double* out) {
  const detail::Routines* r = detail::buffer_routines_or_nan(out, n);
  if (r != nullptr) r->sinc_buffers(x, n, out);
}

// The number of elements of the full convolution of n and m elements:
// n + m - 1, or 0 when both are empty.
inline std::size_t conv_length(std::size_t n, std::size_t m) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->conv_length_buffers(n, m) : std::size_t(-1);
}

// Elements first .. first + count - 1 of the full convolution of x (n
// elements) and h (m elements), into out[0 .. count - 1]. Element i is the
// sum, from +0 and in ascending j, of h[j] * x[i - j] over the j where both
// exist, each product rounded before it is added. Threads may share the
// work by taking ranges of their own.
inline void conv(const double* x, std::size_t n, const double* h,
                 std::size_t m, std::size_t first, std::size_t count,
                 double* out) {
  const detail::Routines* r = detail::buffer_routines_or_nan(out, count);
  if (r != nullptr) r->conv_buffers(x, n, h, m, first, count, out);
}

// The number of elements of upfirdn() of n samples with m taps:
// ceil(((n - 1) * up + m) / down), or 0 when n is 0; std::size_t(-1) when
// up or down is 0, (n - 1) * up + m exceeds 2^62 or the length exceeds R's
// longest vector: upfirdn() refuses those. The kernel uses this rule.
inline std::size_t upfirdn_length(std::size_t n, std::size_t m,
                                  std::size_t up, std::size_t down) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->upfirdn_length_buffers(n, m, up, down)
                      : std::size_t(-1);
}

// Elements first .. first + count - 1 of x (n elements) upsampled by up
// (up - 1 zeros after each sample), filtered with h (m taps) and
// decimated by down (every down-th output from the first), into
// out[0 .. count - 1], computed polyphase: only the outputs kept, only
// products with samples of x. Element k is the sum, from +0 and in
// ascending j, of h[j] * x[(k * down - j) / up] over the j for which that
// index is whole and inside x, each product rounded before it is added;
// with up = down = 1 it is conv(). Returns false, and writes nothing, when
// up or down is 0 or upfirdn_length() refuses the sizes. Threads may share
// the work by taking ranges of their own.
inline bool upfirdn(const double* x, std::size_t n, const double* h,
                    std::size_t m, std::size_t up, std::size_t down,
                    std::size_t first, std::size_t count, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->upfirdn_buffers(x, n, h, m, up, down, first, count, out);
}

// ---- Filter design and complex upfirdn -------------------------------------

// Which pulse: the square-root raised cosine or the raised cosine.
enum class PulseShape : int { sqrt = 0, normal = 1 };

// How pulse_taps() scales the taps: unit energy (sum of squares 1), unit
// gain at DC (sum 1), a largest magnitude of 1, or not at all.
enum class TapScale : int { energy = 0, passband = 1, peak = 2, none = 3 };

// What pulse_taps() gave: the taps; parameters refused; taps all 0 before
// scaling, which only TapScale::none serves; taps that sum to 0, for
// TapScale::passband; or, on another thread before connect(), nothing.
enum class TapsOutcome : int {
  taps = 0,
  refused = 1,
  all_zero = 2,
  zero_sum = 3,
  not_connected = 4
};

// The pulse right at every time, R's pulse(): the formulas of rcosine()
// and sqrtrcosine() with sps as T, bit for bit, except within 1/32 of a
// period of the singular times, where an exact rearrangement of the
// formula without its cancellation gives a value within 1e-12 of the true
// pulse (in practice a few units of 1e-16). Returns false, and writes
// nothing, unless alpha is in [0, 1] and sps is a finite whole number of
// at least 1 (NaN is refused); out may be t itself.
inline bool pulse(const double* t, std::size_t n, double alpha, double sps,
                  PulseShape shape, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->pulse_buffers(t, n, alpha, sps, static_cast<int>(shape), out);
}

// The number of taps of pulse_taps(): span * sps + 1, or 0 where span or
// sps is 0 or span * sps is odd or at least 2^31 - 1; std::size_t(-1) on
// another thread before connect().
inline std::size_t pulse_taps_length(std::size_t span, std::size_t sps) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr ? r->pulse_taps_length_buffers(span, sps) : std::size_t(-1);
}

// R's pulse_taps(alpha, span, sps, shape, normalize, offset), the same
// bits, into out[0 .. pulse_taps_length(span, sps) - 1]: with N = span *
// sps, tap k is c * pulse(k - N / 2 + offset) for k = 0 .. N, the time
// rounded once, and c as `scale` says (the sums of the scale accumulated
// as R's sum() accumulates them). TapsOutcome::refused also where alpha
// is outside [0, 1] or offset is not finite, with nothing written;
// all_zero and zero_sum leave the unscaled taps in out.
inline TapsOutcome pulse_taps(double alpha, std::size_t span, std::size_t sps,
                              PulseShape shape, TapScale scale, double offset,
                              double* out) {
  const detail::Routines* r = detail::buffer_routines();
  if (r == nullptr) return TapsOutcome::not_connected;
  return static_cast<TapsOutcome>(r->pulse_taps_buffers(
      alpha, span, sps, static_cast<int>(shape), static_cast<int>(scale),
      offset, out));
}

namespace detail {
inline const double* doubles(const std::complex<double>* z) {
  return reinterpret_cast<const double*>(z);
}
inline bool upfirdn_pairs(const double* x, std::size_t n, bool x_complex,
                          const double* h, std::size_t m, bool h_complex,
                          std::size_t up, std::size_t down, std::size_t first,
                          std::size_t count, std::complex<double>* out) {
  const Routines* r = buffer_routines();
  return r != nullptr &&
         r->upfirdn_complex_buffers(x, n, x_complex, h, m, h_complex, up, down,
                                    first, count,
                                    reinterpret_cast<double*>(out));
}
}  // namespace detail

// upfirdn() of a complex signal and/or complex taps, outputs first ..
// first + count - 1 into out[0 .. count - 1], the bits of R's upfirdn():
// a complex x with real h filters the real and imaginary parts alike;
// complex taps a + bi take four real sums of the kind above, then Re =
// sum(a Re(x)) - sum(b Im(x)) and Im = sum(a Im(x)) + sum(b Re(x)); real
// x with complex h gives sum(a x) and sum(b x). Lengths count complex
// numbers; returns false, and writes nothing, as the real upfirdn() does.
inline bool upfirdn(const std::complex<double>* x, std::size_t n,
                    const double* h, std::size_t m, std::size_t up,
                    std::size_t down, std::size_t first, std::size_t count,
                    std::complex<double>* out) {
  return detail::upfirdn_pairs(detail::doubles(x), n, true, h, m, false, up,
                               down, first, count, out);
}

inline bool upfirdn(const double* x, std::size_t n,
                    const std::complex<double>* h, std::size_t m,
                    std::size_t up, std::size_t down, std::size_t first,
                    std::size_t count, std::complex<double>* out) {
  return detail::upfirdn_pairs(x, n, false, detail::doubles(h), m, true, up,
                               down, first, count, out);
}

inline bool upfirdn(const std::complex<double>* x, std::size_t n,
                    const std::complex<double>* h, std::size_t m,
                    std::size_t up, std::size_t down, std::size_t first,
                    std::size_t count, std::complex<double>* out) {
  return detail::upfirdn_pairs(detail::doubles(x), n, true, detail::doubles(h),
                               m, true, up, down, first, count, out);
}

// ---- The stateful filter -----------------------------------------------------

// Whether a filter's signal is real or complex.
enum class Samples { real, complex };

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

// ---- The FFT path of conv and upfirdn -------------------------------------
//
// The same outputs as conv() and upfirdn() above, computed through FFTs
// (FFTW, overlap-save): much faster for long filters, but not the exact
// sums. Each output is within a small multiple of machine epsilon times
// log2 of the transforms' block length of the sum of the absolute values
// of its products, and a non-finite value in x or h spreads to every
// output of the blocks it meets. Each call makes its FFTW plans and
// buffers and frees them before it returns; making and freeing plans takes
// a lock, since FFTW's planner is not safe on two threads at once, so
// threads may call these at the same time, but a call is worth its
// planning only for many outputs at once. Both return false, and write
// nothing, where conv() or upfirdn() would refuse the sizes, where memory
// for the transforms ran out, or on another thread before connect().

// Elements first .. first + count - 1 of the full convolution, as conv().
inline bool conv_fft(const double* x, std::size_t n, const double* h,
                     std::size_t m, std::size_t first, std::size_t count,
                     double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr && r->conv_fft_buffers(x, n, h, m, first, count, out);
}

// Elements first .. first + count - 1 of upfirdn(), as upfirdn().
inline bool upfirdn_fft(const double* x, std::size_t n, const double* h,
                        std::size_t m, std::size_t up, std::size_t down,
                        std::size_t first, std::size_t count, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != nullptr &&
         r->upfirdn_fft_buffers(x, n, h, m, up, down, first, count, out);
}

}  // namespace tolmaven

#endif
