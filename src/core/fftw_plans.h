// FFTW's planner, shared by the FFT filter and the spectra: the lock its
// calls take, and plans kept from one call to the next. Standard C++ and
// FFTW only: no R header.
#ifndef TOLMAVEN_CORE_FFTW_PLANS_H
#define TOLMAVEN_CORE_FFTW_PLANS_H

#include <fftw3.h>

#include <cstddef>
#include <memory>

namespace tolmaven {
namespace core {

// FFTW's planner, plan destruction and allocator keep state of their own
// and must not run on two threads at once; only executing a plan may.
// Buffer functions may be called from many threads, so every FFTW call but
// execution takes this lock: a spin lock on an atomic flag, which needs no
// thread library on any platform (planning with FFTW_ESTIMATE is short).
class PlannerLock {
 public:
  PlannerLock() noexcept;
  ~PlannerLock();
  PlannerLock(const PlannerLock&) = delete;
  PlannerLock& operator=(const PlannerLock&) = delete;
};

// The forward transforms the spectra take: of n real values into the
// n / 2 + 1 bins of their spectrum, or of n complex values; out of place,
// from one array into another, or in place, the spectrum written over the
// values.
enum class Transform { kReal, kComplex };
enum class Placement { kOutOfPlace, kInPlace };

// The doubles of a transform's values and of its spectrum, for n points;
// in place, one array of the spectrum's doubles holds both.
constexpr std::size_t value_doubles(Transform kind, std::size_t n) {
  return kind == Transform::kComplex ? 2 * n : n;
}
constexpr std::size_t spectrum_doubles(Transform kind, std::size_t n) {
  return kind == Transform::kComplex ? 2 * n : 2 * (n / 2 + 1);
}

// A plan of FFTW's for the forward transform of n points, made with
// FFTW_ESTIMATE on arrays from fftw_malloc(): it runs on any other such
// arrays, placed as it was made, through fftw_execute_dft_r2c() or
// fftw_execute_dft(), on any thread. Empty where it cannot be made
// (memory).
//
// Planning costs far more than a transform (the twiddle factors): 30
// microseconds for 1024 points, a millisecond for 2^17, where one
// transform takes 1.5 and 350. So the plans of recent lengths are kept,
// up to kKeptPoints points in all, the least recently used given up
// first; a plan in use lives on until its last holder lets it go. FFTW's
// planning is deterministic with FFTW_ESTIMATE, so a kept plan gives the
// bits a new one would.
using SharedPlan = std::shared_ptr<fftw_plan_s>;
SharedPlan forward_plan(Transform kind, std::size_t n, Placement placement) noexcept;

constexpr std::size_t kKeptPoints = std::size_t(1) << 21;

// Memory from fftw_malloc(), aligned for every plan, given back by
// fftw_free() under the lock.
struct FftwFree {
  void operator()(void* p) const noexcept;
};
template <typename T>
using FftwArray = std::unique_ptr<T[], FftwFree>;
FftwArray<double> fftw_doubles(std::size_t n) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
