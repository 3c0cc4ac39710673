// tolmaven: pulse-shaping kernels for C++ code in other R packages.
//
// Two ways in, with the same kernels behind both:
//
// 1. Registered routines (every platform R supports). Declare
//    `LinkingTo: Rcpp, tolmaven` and `Imports: tolmaven` in DESCRIPTION
//    (or `// [[Rcpp::depends(tolmaven)]]` for Rcpp::sourceCpp()), include
//    this header and call the functions of namespace tolmaven below. They
//    fetch tolmaven's routines through R_GetCCallable, loading tolmaven's
//    namespace if it is not loaded yet; no link flags are needed.
// 2. Linking (GNU ld and the like): the functions at global scope at the
//    end of this header are exported by tolmaven's shared library; link
//    against it (see ?tolmaven).
//
// Thread safety:
// - The buffer functions (those taking `const double*`) read and write
//   caller-owned memory only: they allocate nothing, call no R API and
//   throw nothing, so any number of threads may call them at once. Their
//   addresses are fetched through R on first use: call tolmaven::connect()
//   (or any function below) once on R's main thread before calling a
//   buffer function from another thread. Called from another thread
//   before that (where the platform tells threads apart: Linux, macOS),
//   rcosine(), sqrtrcosine() and upfirdn() return false and write
//   nothing, while sinc() and conv(), which return nothing, fill their
//   outputs with NaN; none calls R from the wrong thread.
// - Buffers: `out` of the element-wise functions (rcosine, sqrtrcosine,
//   sinc) may be their input itself, for an in-place call, but must not
//   overlap it otherwise; `out` of conv() and upfirdn() must not overlap
//   x or h. Outputs asked for beyond the end of the result (first + count
//   past conv_length() or upfirdn_length(), in exact arithmetic) are
//   zeros. The cost grows with count and the taps, never with first or
//   with up and down.
// - Every other function allocates its result through R and must be
//   called on R's main thread, inside an Rcpp frame (BEGIN_RCPP/END_RCPP,
//   or a function exported with Rcpp attributes). A failed allocation, a
//   user interrupt, a time limit set by setTimeLimit() and a failure to
//   load tolmaven all reach the caller as Rcpp::LongjumpException, which
//   END_RCPP turns back into R's own error or interrupt once the C++ stack
//   has been unwound. Long calls let R check for an interrupt every few
//   milliseconds.
//
// Times and symbol periods are in samples. No function modifies its
// inputs; every Rcpp vector returned is new and carries no attributes.
#ifndef TOLMAVEN_H
#define TOLMAVEN_H

#include <Rcpp.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include <atomic>
#include <cstddef>
#include <limits>
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>
#endif

namespace tolmaven {

// The types of the registered routines, by the names they are registered
// under (R_RegisterCCallable("tolmaven", name, ...)).
namespace routine {
typedef Rcpp::NumericVector (*Pulse)(Rcpp::NumericVector, Rcpp::NumericVector,
                                     Rcpp::NumericVector);
typedef Rcpp::NumericVector (*Elementwise)(Rcpp::NumericVector);
typedef Rcpp::NumericVector (*Convolution)(Rcpp::NumericVector,
                                           Rcpp::NumericVector);
typedef Rcpp::List (*Hello)();
typedef bool (*PulseBuffers)(const double*, std::size_t, double, double,
                             double*);
typedef void (*ElementwiseBuffers)(const double*, std::size_t, double*);
typedef void (*ConvolutionBuffers)(const double*, std::size_t, const double*,
                                   std::size_t, std::size_t, std::size_t,
                                   double*);
typedef Rcpp::NumericVector (*Multirate)(Rcpp::NumericVector,
                                         Rcpp::NumericVector, int, int);
typedef bool (*MultirateBuffers)(const double*, std::size_t, const double*,
                                 std::size_t, std::size_t, std::size_t,
                                 std::size_t, std::size_t, double*);
}  // namespace routine

namespace detail {

struct Routines {
  routine::Pulse rcosine;
  routine::Pulse sqrtrcosine;
  routine::Elementwise sinc;
  routine::Convolution conv;
  routine::Hello rcpp_hello;
  routine::PulseBuffers rcosine_buffers;
  routine::PulseBuffers sqrtrcosine_buffers;
  routine::ElementwiseBuffers sinc_buffers;
  routine::ConvolutionBuffers conv_buffers;
  routine::Multirate upfirdn;
  routine::MultirateBuffers upfirdn_buffers;
};

// The routine registered under `name`, as the type F it was registered
// with (through void (*)(), which converts to any function type).
template <typename F>
F callable(const char* name) {
  return reinterpret_cast<F>(
      reinterpret_cast<void (*)()>(R_GetCCallable("tolmaven", name)));
}

inline SEXP fetch_routines(void* table) {
  // getNamespace() loads tolmaven if needed, or fails with R's error.
  SEXP name = PROTECT(Rf_mkString("tolmaven"));
  R_FindNamespace(name);
  UNPROTECT(1);
  Routines& r = *static_cast<Routines*>(table);
  r.rcosine = callable<routine::Pulse>("rcosine");
  r.sqrtrcosine = callable<routine::Pulse>("sqrtrcosine");
  r.sinc = callable<routine::Elementwise>("sinc");
  r.conv = callable<routine::Convolution>("conv");
  r.rcpp_hello = callable<routine::Hello>("rcpp_hello");
  r.rcosine_buffers = callable<routine::PulseBuffers>("rcosine_buffers");
  r.sqrtrcosine_buffers =
      callable<routine::PulseBuffers>("sqrtrcosine_buffers");
  r.sinc_buffers = callable<routine::ElementwiseBuffers>("sinc_buffers");
  r.conv_buffers = callable<routine::ConvolutionBuffers>("conv_buffers");
  r.upfirdn = callable<routine::Multirate>("upfirdn");
  r.upfirdn_buffers = callable<routine::MultirateBuffers>("upfirdn_buffers");
  return R_NilValue;
}

// Set once the table below has been fetched.
inline std::atomic<bool>& fetched() {
  static std::atomic<bool> done(false);
  return done;
}

// The table, fetched once per process. An R error while fetching (no
// tolmaven installed, say) unwinds as Rcpp::LongjumpException.
inline const Routines& routines() {
  static const Routines table = [] {
    Routines r;
    Rcpp::unwindProtect(fetch_routines, &r);
    fetched().store(true, std::memory_order_release);
    return r;
  }();
  return table;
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
// main thread; NULL on another thread before connect(), where fetching
// would call R from the wrong thread.
inline const Routines* buffer_routines() {
  if (fetched().load(std::memory_order_acquire) || on_main_thread()) {
    return &routines();
  }
  return NULL;
}

// For the buffer functions that return nothing: before connect() on
// another thread they fill out[0 .. count - 1] with NaN instead, where
// stopping the process would take R with it.
inline bool buffers_or_nan(double* out, std::size_t count) {
  if (buffer_routines() != NULL) return true;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = std::numeric_limits<double>::quiet_NaN();
  }
  return false;
}

}  // namespace detail

// Fetches the addresses of all of tolmaven's routines, on R's main thread.
inline void connect() { detail::routines(); }

// ---- Buffer functions: safe from any thread --------------------------

// The raised-cosine pulse at the n times t[0 .. n - 1], into out[0 .. n - 1]:
// sinc(u) cos(pi alpha u) / (1 - (2 alpha u)^2) with u = t / trunc(T),
// exactly 1 at t = 0 and exactly 0 at the nonzero whole multiples of the
// period; at the singular times +-trunc(T) / (2 alpha) the mean of the
// formula 1e-10 samples to either side. Returns false, and writes nothing,
// when alpha is below 0 or above 1 or T is at most 0 (NaN passes).
inline bool rcosine(const double* t, std::size_t n, double alpha, double T,
                    double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != NULL && r->rcosine_buffers(t, n, alpha, T, out);
}

// The square-root raised-cosine pulse without its factor 1/T, peak
// 1 - alpha + 4 alpha / pi, with its closed-form limits at the singular
// times +-trunc(T) / (4 alpha); parameters and result as rcosine().
inline bool sqrtrcosine(const double* t, std::size_t n, double alpha,
                        double T, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != NULL && r->sqrtrcosine_buffers(t, n, alpha, T, out);
}

// sin(x) / x element by element, exactly 1 where x is zero.
inline void sinc(const double* x, std::size_t n, double* out) {
  if (detail::buffers_or_nan(out, n)) detail::routines().sinc_buffers(x, n, out);
}

// The number of elements of the full convolution of n and m elements:
// n + m - 1, or 0 when both are empty.
inline std::size_t conv_length(std::size_t n, std::size_t m) {
  return n == 0 && m == 0 ? 0 : n + m - 1;
}

// Elements first .. first + count - 1 of the full convolution of x (n
// elements) and h (m elements), into out[0 .. count - 1]. Element i is the
// sum, from +0 and in ascending j, of h[j] * x[i - j] over the j where both
// exist, each product rounded before it is added. Threads may share the
// work by taking ranges of their own.
inline void conv(const double* x, std::size_t n, const double* h,
                 std::size_t m, std::size_t first, std::size_t count,
                 double* out) {
  if (detail::buffers_or_nan(out, count)) {
    detail::routines().conv_buffers(x, n, h, m, first, count, out);
  }
}

// The number of elements of upfirdn() of n samples with m taps:
// ceil(((n - 1) * up + m) / down), or 0 when n is 0; std::size_t(-1) when
// up or down is 0, (n - 1) * up + m exceeds 2^62 or the length exceeds
// R's longest vector: upfirdn() refuses those. The kernel uses this rule.
inline std::size_t upfirdn_length(std::size_t n, std::size_t m,
                                  std::size_t up, std::size_t down) {
  const std::size_t too_long = std::size_t(-1);
  const std::size_t most = std::size_t(1) << 62;
  if (up == 0 || down == 0 || m > most) return too_long;
  if (n == 0) return 0;
  if (n > 1 && up > (most - m) / (n - 1)) return too_long;
  const std::size_t span = (n - 1) * up + m;
  const std::size_t length = span / down + (span % down != 0);
  return length > static_cast<std::size_t>(R_XLEN_T_MAX) ? too_long : length;
}

// Elements first .. first + count - 1 of x (n elements) upsampled by up
// (up - 1 zeros after each sample), filtered with h (m taps) and
// decimated by down (every down-th output from the first), into
// out[0 .. count - 1], computed polyphase: only the outputs kept, only
// products with samples of x. Element k is the sum, from +0 and in
// ascending j, of h[j] * x[(k * down - j) / up] over the j for which that
// index is whole and inside x, each product rounded before it is added;
// with up = down = 1 it is conv(). Returns false, and writes nothing, when
// upfirdn_length() refuses n, m, up and down (std::size_t(-1)). Threads
// may share the work by taking ranges of their own.
inline bool upfirdn(const double* x, std::size_t n, const double* h,
                    std::size_t m, std::size_t up, std::size_t down,
                    std::size_t first, std::size_t count, double* out) {
  const detail::Routines* r = detail::buffer_routines();
  return r != NULL &&
         r->upfirdn_buffers(x, n, h, m, up, down, first, count, out);
}

// ---- Rcpp functions: R's main thread, inside an Rcpp frame -----------

// The raised-cosine pulse at the times t for the roll-off alpha[0] and the
// symbol period T[0] (truncated to whole samples). Parameters that fail the
// checks of the buffer function, or an alpha or T not of length 1, give the
// rejection result: a new vector of length 1 holding 0.
inline Rcpp::NumericVector rcosine(Rcpp::NumericVector t,
                                   Rcpp::NumericVector alpha,
                                   Rcpp::NumericVector T) {
  return detail::routines().rcosine(t, alpha, T);
}

// The square-root raised-cosine pulse; parameters as rcosine().
inline Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                       Rcpp::NumericVector alpha,
                                       Rcpp::NumericVector T) {
  return detail::routines().sqrtrcosine(t, alpha, T);
}

// sin(x) / x element by element, exactly 1 where x is zero.
inline Rcpp::NumericVector sinc(Rcpp::NumericVector x) {
  return detail::routines().sinc(x);
}

// The full convolution of x and h: conv_length() elements.
inline Rcpp::NumericVector conv(Rcpp::NumericVector x,
                                Rcpp::NumericVector h) {
  return detail::routines().conv(x, h);
}

// upfirdn() of x with the taps h (upfirdn_length() elements); up or down
// below 1, no taps, or a result too long for R raise Rcpp::exception.
// x's attributes (a dim among them) are ignored.
inline Rcpp::NumericVector upfirdn(Rcpp::NumericVector x,
                                   Rcpp::NumericVector h, int up, int down) {
  return detail::routines().upfirdn(x, h, up, down);
}

// The fixed demonstration list: list(c("foo", "bar"), c(0, 1)), unnamed.
inline Rcpp::List rcpp_hello() { return detail::routines().rcpp_hello(); }

}  // namespace tolmaven

// ---- Linking route: exported by tolmaven's shared library --------------
// The same kernels as the Rcpp functions of namespace tolmaven.

attribute_visible Rcpp::NumericVector rcosine(Rcpp::NumericVector t,
                                              Rcpp::NumericVector alpha,
                                              Rcpp::NumericVector T);
attribute_visible Rcpp::NumericVector sqrtrcosine(Rcpp::NumericVector t,
                                                  Rcpp::NumericVector alpha,
                                                  Rcpp::NumericVector T);
attribute_visible Rcpp::NumericVector sinc(Rcpp::NumericVector x);
attribute_visible Rcpp::NumericVector conv(Rcpp::NumericVector x,
                                           Rcpp::NumericVector h);
attribute_visible Rcpp::List rcpp_hello();

#endif
