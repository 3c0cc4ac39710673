// FFTW's planner lock and the plans kept between calls (see fftw_plans.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/fftw_plans.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <utility>

namespace tolmaven {
namespace core {
namespace {

std::atomic_flag planner_busy = ATOMIC_FLAG_INIT;

// The plans kept: at most kSlots, of kKeptPoints points in all, each with
// the tick of its last use. Read and written under the planner lock only.
constexpr std::size_t kSlots = 16;

struct KeptPlan {
  Transform kind = Transform::kReal;
  std::size_t n = 0;
  Placement placement = Placement::kOutOfPlace;
  std::uint64_t used = 0;
  SharedPlan plan;
};

struct KeptPlans {
  std::array<KeptPlan, kSlots> slots;
  std::uint64_t tick = 0;
  std::size_t points = 0;
};

KeptPlans& kept() {
  static KeptPlans plans;
  return plans;
}

// The plan kept for (kind, n, placement), marked as just used; empty when
// none is.
SharedPlan find_kept(Transform kind, std::size_t n, Placement placement) {
  KeptPlans& k = kept();
  for (KeptPlan& slot : k.slots) {
    if (slot.plan && slot.kind == kind && slot.n == n && slot.placement == placement) {
      slot.used = ++k.tick;
      return slot.plan;
    }
  }
  return SharedPlan();
}

// Keeps plan, giving up the least recently used plans into given_up until
// it fits. A plan of more than kKeptPoints points is not kept.
void keep(Transform kind, std::size_t n, Placement placement, const SharedPlan& plan,
          std::array<SharedPlan, kSlots>& given_up) {
  KeptPlans& k = kept();
  if (n > kKeptPoints || find_kept(kind, n, placement)) return;
  std::size_t out = 0;
  for (;;) {
    KeptPlan* empty = nullptr;
    KeptPlan* oldest = nullptr;
    for (KeptPlan& slot : k.slots) {
      if (!slot.plan) {
        empty = &slot;
      } else if (oldest == nullptr || slot.used < oldest->used) {
        oldest = &slot;
      }
    }
    if (empty != nullptr && k.points + n <= kKeptPoints) {
      *empty = KeptPlan{kind, n, placement, ++k.tick, plan};
      k.points += n;
      return;
    }
    k.points -= oldest->n;
    given_up[out++] = std::move(oldest->plan);
    oldest->plan.reset();
  }
}

// A new plan on arrays of its own, which FFTW_ESTIMATE leaves unread (it
// notes only their alignment), under the lock the caller holds.
fftw_plan new_plan(Transform kind, std::size_t n, Placement placement) {
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) return nullptr;
  const int size = static_cast<int>(n);
  const bool in_place = placement == Placement::kInPlace;
  double* spectrum = fftw_alloc_real(spectrum_doubles(kind, n));
  double* values = in_place ? spectrum : fftw_alloc_real(value_doubles(kind, n));
  fftw_plan plan = nullptr;
  if (spectrum != nullptr && values != nullptr) {
    fftw_complex* out = reinterpret_cast<fftw_complex*>(spectrum);
    plan = kind == Transform::kReal
               ? fftw_plan_dft_r2c_1d(size, values, out, FFTW_ESTIMATE)
               : fftw_plan_dft_1d(size, reinterpret_cast<fftw_complex*>(values), out,
                                  FFTW_FORWARD, FFTW_ESTIMATE);
  }
  if (!in_place) fftw_free(values);
  fftw_free(spectrum);
  return plan;
}

// Destroys a plan under the lock: the last holder of a shared plan may be
// on any thread.
struct PlanDestroyer {
  void operator()(fftw_plan plan) const noexcept {
    PlannerLock lock;
    fftw_destroy_plan(plan);
  }
};

}  // namespace

PlannerLock::PlannerLock() noexcept {
  while (planner_busy.test_and_set(std::memory_order_acquire)) {
  }
}

PlannerLock::~PlannerLock() { planner_busy.clear(std::memory_order_release); }

// The plans given up are destroyed once the lock is let go, as their
// destroyer takes it.
SharedPlan forward_plan(Transform kind, std::size_t n, Placement placement) noexcept {
  fftw_plan made;
  {
    PlannerLock lock;
    if (SharedPlan plan = find_kept(kind, n, placement)) return plan;
    made = new_plan(kind, n, placement);
  }
  if (made == nullptr) return SharedPlan();
  SharedPlan plan;
  try {
    plan = SharedPlan(made, PlanDestroyer());
  } catch (const std::bad_alloc&) {
    return SharedPlan();  // the destroyer has run
  }
  std::array<SharedPlan, kSlots> given_up;
  {
    PlannerLock lock;
    keep(kind, n, placement, plan, given_up);
  }
  return plan;
}

void FftwFree::operator()(void* p) const noexcept {
  PlannerLock lock;
  fftw_free(p);
}

FftwArray<double> fftw_doubles(std::size_t n) noexcept {
  PlannerLock lock;
  return FftwArray<double>(fftw_alloc_real(n));
}

}  // namespace core
}  // namespace tolmaven
