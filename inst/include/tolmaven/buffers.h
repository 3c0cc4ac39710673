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
// rcosine(), sqrtrcosine() and upfirdn() return false and write nothing,
// while sinc() and conv(), which return nothing, fill their outputs with
// NaN, and upfirdn_length() and conv_length() return std::size_t(-1);
// none calls R from the wrong thread. Fetching is an R call: where
// tolmaven cannot be loaded it raises R's error, which leaves the C++ stack
// by a long jump, so connect() where an R error may be raised (with Rcpp
// included first, the header fetches under Rcpp::unwindProtect instead, and
// the error reaches the caller as Rcpp::LongjumpException).
//
// Buffers: `out` of the element-wise functions (rcosine, sqrtrcosine,
// sinc) may be their input itself, for an in-place call, but must not
// overlap it otherwise; `out` of conv() and upfirdn() must not overlap x or
// h. Outputs asked for beyond the end of the result (first + count past
// conv_length() or upfirdn_length(), in exact arithmetic) are zeros. The
// cost grows with count and the taps, never with first or with up and
// down.
//
// Times and symbol periods are in samples. No function modifies its
// inputs, except where out is the input itself.
#ifndef TOLMAVEN_BUFFERS_H
#define TOLMAVEN_BUFFERS_H

#include <atomic>
#include <cstddef>
#include <limits>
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
