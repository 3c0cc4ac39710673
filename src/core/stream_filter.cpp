#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/stream_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/kernels.h"
#include "core/upfirdn_windows.h"

namespace tolmaven {

// Sample s of the signal is history[(s - origin) * x_doubles]; outputs
// 0 .. emitted - 1 have been returned. The window always starts where
// core/upfirdn_windows.h puts it.
struct UpfirdnFilterState {
  core::UpfirdnGrid grid;
  bool x_complex, h_complex;
  double* taps;
  double* history;
  std::size_t tap_capacity, capacity, held;
  std::size_t origin, seen, emitted;
};

namespace core {
namespace {

std::size_t doubles_per_sample(const UpfirdnFilterState& f) {
  return f.x_complex ? 2 : 1;
}

std::size_t doubles_per_output(const UpfirdnFilterState& f) {
  return f.x_complex || f.h_complex ? 2 : 1;
}

// upfirdn's length for n samples: std::size_t(-1) when too long.
std::size_t length_of(const UpfirdnFilterState& f, std::size_t n) {
  return upfirdn_length(n, f.grid.m, f.grid.up, f.grid.down);
}

// The most samples held after a step: the samples of the taps' reach
// before the next output, and up to align - 1 before them.
std::size_t most_held(const UpfirdnFilterState& f) {
  return (f.grid.m + f.grid.up - 1) / f.grid.up + f.grid.align + 1;
}

// Whether a filter takes the m taps and the rates.
bool accepted(std::size_t m, std::size_t up, std::size_t down) {
  return m > 0 && up > 0 && down > 0 && up <= kMaxStreamFactor && down <= kMaxStreamFactor &&
         upfirdn_length(1, m, up, down) != std::size_t(-1);
}

// Room for `doubles` doubles at *buffer, which holds *capacity now.
bool grow(double** buffer, std::size_t& capacity, std::size_t doubles) {
  if (doubles <= capacity) return true;
  void* grown = std::realloc(*buffer, doubles * sizeof(double));
  if (grown == nullptr) return false;
  *buffer = static_cast<double*>(grown);
  capacity = doubles;
  return true;
}

bool reserve(UpfirdnFilterState& f, std::size_t samples) {
  std::size_t doubles = f.capacity * doubles_per_sample(f);
  if (!grow(&f.history, doubles, samples * doubles_per_sample(f))) return false;
  f.capacity = doubles / doubles_per_sample(f);
  return true;
}

// Outputs emitted .. end - 1 over the held window into out, then the
// samples that later outputs no longer need dropped.
void emit(UpfirdnFilterState& f, std::size_t end, double* out) {
  upfirdn(f.history, f.held, f.x_complex, f.taps, f.grid.m, f.h_complex,
          static_cast<double>(f.grid.up), static_cast<double>(f.grid.down),
          f.emitted - window_shift(f.grid, f.origin), end - f.emitted, out);
  f.emitted = end;
  const std::size_t start = window_start(f.grid, f.emitted, f.seen);
  if (start > f.origin) {
    const std::size_t drop = start - f.origin;
    const std::size_t E = doubles_per_sample(f);
    std::memmove(f.history, f.history + drop * E, (f.held - drop) * E * sizeof(double));
    f.held -= drop;
    f.origin = start;
  }
}

}  // namespace

UpfirdnFilterState* stream_filter_new(const double* h, std::size_t m,
                                      bool h_complex, bool x_complex,
                                      std::size_t up,
                                      std::size_t down) noexcept {
  if (!accepted(m, up, down)) return nullptr;
  auto* f = static_cast<UpfirdnFilterState*>(std::malloc(sizeof(UpfirdnFilterState)));
  if (f == nullptr) return nullptr;
  // No taps yet, no samples seen, none held, no history.
  new (f) UpfirdnFilterState{UpfirdnGrid(m, up, down), x_complex, h_complex, nullptr,
                             nullptr, 0, 0, 0, 0, 0, 0};
  std::size_t room = 0;
  const std::size_t tap_doubles = h_complex ? 2 * m : m;
  if (!grow(&f->taps, room, tap_doubles)) {
    stream_filter_free(f);
    return nullptr;
  }
  f->tap_capacity = room;
  std::memcpy(f->taps, h, tap_doubles * sizeof(double));
  return f;
}

UpfirdnFilterState* stream_filter_copy(const UpfirdnFilterState* f) noexcept {
  return stream_filter_resume(f->taps, f->grid.m, f->h_complex, f->x_complex, f->grid.up,
                              f->grid.down, f->history, f->held,
                              StreamPosition{f->origin, f->seen, f->emitted});
}

UpfirdnFilterState* stream_filter_resume(const double* h, std::size_t m, bool h_complex,
                                         bool x_complex, std::size_t up, std::size_t down,
                                         const double* history, std::size_t held,
                                         StreamPosition at) noexcept {
  UpfirdnFilterState* f = stream_filter_new(h, m, h_complex, x_complex, up, down);
  if (f != nullptr &&
      !stream_filter_resume_into(f, h, m, h_complex, x_complex, up, down, history, held, at)) {
    stream_filter_free(f);
    return nullptr;
  }
  return f;
}

bool stream_filter_resume_into(UpfirdnFilterState* f, const double* h, std::size_t m,
                               bool h_complex, bool x_complex, std::size_t up,
                               std::size_t down, const double* history, std::size_t held,
                               StreamPosition at) noexcept {
  const std::size_t tap_doubles = h_complex ? 2 * m : m;
  const std::size_t E = x_complex ? 2 : 1;
  std::size_t history_room = f->capacity * doubles_per_sample(*f);
  std::size_t expected = 0;
  if (!accepted(m, up, down) ||
      stream_position_fault(m, up, down, held, at, expected) != kPlaceReached ||
      !grow(&f->taps, f->tap_capacity, tap_doubles) ||
      !grow(&f->history, history_room, held * E)) {
    return false;
  }
  if (f->taps != h) std::memmove(f->taps, h, tap_doubles * sizeof(double));
  if (held > 0 && f->history != history) {
    std::memmove(f->history, history, held * E * sizeof(double));
  }
  f->grid = UpfirdnGrid(m, up, down);
  f->x_complex = x_complex;
  f->h_complex = h_complex;
  f->capacity = history_room / E;
  f->held = held;
  f->origin = at.origin;
  f->seen = at.seen;
  f->emitted = at.emitted;
  return true;
}

StateFault stream_position_fault(std::size_t m, std::size_t up, std::size_t down,
                                 std::size_t held, StreamPosition at,
                                 std::size_t& expected) noexcept {
  const UpfirdnGrid grid(m, up, down);
  expected = ready_outputs(grid, at.seen);
  if (expected == std::size_t(-1) || at.emitted != expected) return kEmittedElsewhere;
  expected = window_start(grid, at.emitted, at.seen);
  if (at.origin != expected) return kOriginElsewhere;
  expected = at.seen - at.origin;
  return held == expected ? kPlaceReached : kHeldElsewhere;
}

StreamPosition stream_filter_position(const UpfirdnFilterState* f) noexcept {
  return StreamPosition{f->origin, f->seen, f->emitted};
}

const double* stream_filter_history(const UpfirdnFilterState* f,
                                    std::size_t& held) noexcept {
  held = f->held;
  return f->history;
}

void stream_filter_free(UpfirdnFilterState* f) noexcept {
  if (f == nullptr) return;
  std::free(f->taps);
  std::free(f->history);
  std::free(f);
}

void stream_filter_reset(UpfirdnFilterState* f) noexcept {
  f->held = f->origin = f->seen = f->emitted = 0;
}

std::size_t stream_filter_outputs(const UpfirdnFilterState* f,
                                  std::size_t n) noexcept {
  if (n > std::size_t(-1) / 2 - f->seen) return std::size_t(-1);
  const std::size_t end = ready_outputs(f->grid, f->seen + n);
  return end == std::size_t(-1) ? end : end - f->emitted;
}

std::size_t stream_filter_tail(const UpfirdnFilterState* f) noexcept {
  return length_of(*f, f->seen) - f->emitted;
}

bool stream_filter_block(UpfirdnFilterState* f, const double* x,
                         std::size_t n, double* out) noexcept {
  if (n == 0) return true;
  // Before each step at most most_held() samples are held, and never more
  // than the samples so far.
  const std::size_t held_at_most = std::min(std::max(f->held, most_held(*f)), f->held + n);
  if (stream_filter_outputs(f, n) == std::size_t(-1) ||
      !reserve(*f, held_at_most + std::min(n, kStreamStep))) {
    return false;
  }
  // Steps of at most kStreamStep samples, copied into the history, while
  // the window starts before the block: the outputs of any cutting are the
  // same, and the history stays short.
  const std::size_t E = doubles_per_sample(*f);
  const std::size_t out_doubles = doubles_per_output(*f);
  const std::size_t seen_before = f->seen;
  std::size_t done = 0;
  while (done < n && f->origin < seen_before) {
    const std::size_t step = std::min(kStreamStep, n - done);
    std::memcpy(f->history + f->held * E, x + done * E, step * E * sizeof(double));
    f->held += step;
    f->seen += step;
    done += step;
    const std::size_t before = f->emitted;
    emit(*f, ready_outputs(f->grid, f->seen), out);
    out += (f->emitted - before) * out_doubles;
  }
  if (done == n) return true;
  // The window now starts inside the block, whose samples from there on
  // are the history's: the rest of its outputs over the block itself, and
  // the samples later outputs need kept.
  const double* window = x + (f->origin - seen_before) * E;
  f->seen = seen_before + n;
  const std::size_t end = ready_outputs(f->grid, f->seen);
  upfirdn(window, f->seen - f->origin, f->x_complex, f->taps, f->grid.m, f->h_complex,
          static_cast<double>(f->grid.up), static_cast<double>(f->grid.down),
          f->emitted - window_shift(f->grid, f->origin), end - f->emitted, out);
  f->emitted = end;
  f->origin = window_start(f->grid, f->emitted, f->seen);
  f->held = f->seen - f->origin;
  std::memcpy(f->history, x + (f->origin - seen_before) * E, f->held * E * sizeof(double));
  return true;
}

void stream_filter_flush(UpfirdnFilterState* f, double* out) noexcept {
  emit(*f, length_of(*f, f->seen), out);
  stream_filter_reset(f);
}

}  // namespace core
}  // namespace tolmaven
