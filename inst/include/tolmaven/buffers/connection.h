// How tolmaven's buffer functions reach its library: the table of its
// registered routines, fetched once through R_GetCCallable on R's main
// thread, and connect(). Part of <tolmaven/buffers.h>, which states the
// contract on threads; include that header rather than this one.
//
// How a failed fetch leaves depends on whether Rcpp was included before
// this header: with Rcpp the fetch runs under Rcpp::unwindProtect, without
// it R's error long-jumps. The table itself is one for the whole program;
// every function whose body differs between the two is declared in an
// inline namespace named for its layer, TOLMAVEN_FETCH_LAYER (with_rcpp or
// plain), which the section headers open too. So the files of one program
// may include the headers in either order: each calls tolmaven::conv()
// and the like as written, and each layer's functions are distinct
// functions, one definition per name, instead of two bodies of which the
// linker would keep one.
#ifndef TOLMAVEN_BUFFERS_CONNECTION_H
#define TOLMAVEN_BUFFERS_CONNECTION_H

#include <atomic>
#include <complex>
#include <cstddef>
#include <limits>
#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread.h>
#endif

#include "../routines.h"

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

// The table, fetched now where it was not; R's error long-jumps out.
inline const Routines& routines_fetched_plainly() {
  if (fetched_routines().load(std::memory_order_acquire) == nullptr) fetch_routines(nullptr);
  return *fetched_routines().load(std::memory_order_acquire);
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

// Complex numbers as the (re, im) pairs of doubles the routines take.
inline const double* doubles(const std::complex<double>* z) {
  return reinterpret_cast<const double*>(z);
}

}  // namespace detail
}  // namespace tolmaven

#ifdef Rcpp_hpp
#include "connection_rcpp.h"
#define TOLMAVEN_FETCH_LAYER with_rcpp
#define TOLMAVEN_FETCHED_ROUTINES routines_fetched_under_rcpp
#else
#define TOLMAVEN_FETCH_LAYER plain
#define TOLMAVEN_FETCHED_ROUTINES routines_fetched_plainly
#endif

namespace tolmaven {
namespace detail {
inline namespace TOLMAVEN_FETCH_LAYER {

// The table, fetched now where it was not, as this file's layer fetches.
inline const Routines& routines() { return TOLMAVEN_FETCHED_ROUTINES(); }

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

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace detail

inline namespace TOLMAVEN_FETCH_LAYER {

// Fetches the addresses of all of tolmaven's routines, on R's main thread.
inline void connect() { detail::routines(); }

}  // namespace TOLMAVEN_FETCH_LAYER
}  // namespace tolmaven

#undef TOLMAVEN_FETCHED_ROUTINES

#endif
