// How tolmaven's buffer functions reach its library: the table of its
// registered routines, fetched once through R_GetCCallable on R's main
// thread, and connect(). Part of <tolmaven/buffers.h>, which states the
// contract on threads; include that header rather than this one.
//
// This is the one place that depends on whether Rcpp was included first:
// with Rcpp, the fetch runs under Rcpp::unwindProtect.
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

// Complex numbers as the (re, im) pairs of doubles the routines take.
inline const double* doubles(const std::complex<double>* z) {
  return reinterpret_cast<const double*>(z);
}

}  // namespace detail

// Fetches the addresses of all of tolmaven's routines, on R's main thread.
inline void connect() { detail::routines(); }

}  // namespace tolmaven

#endif
