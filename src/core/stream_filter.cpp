#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/stream_filter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "core/kernels.h"

namespace tolmaven {

// Sample s of the signal is history[(s - origin) * x_doubles]; outputs
// 0 .. emitted - 1 have been returned. The window always starts at a
// multiple of align = down / gcd(up, down), where an output's phase in the
// window is its phase in the whole signal: output k is output k - shift
// of a window from sample s, shift = s / align * (up / gcd).
struct UpfirdnFilterState {
  std::size_t m, up, down, align, phases;
  bool x_complex, h_complex;
  double* taps;
  double* history;
  std::size_t capacity, held;
  std::size_t origin, seen, emitted;
};

namespace core {
namespace {

// Samples copied into the history per step of a long block: the memory a
// filter holds is bounded by this, whatever the caller's block sizes.
constexpr std::size_t kStep = 8192;

std::size_t doubles_per_sample(const UpfirdnFilterState& f) {
  return f.x_complex ? 2 : 1;
}

std::size_t doubles_per_output(const UpfirdnFilterState& f) {
  return f.x_complex || f.h_complex ? 2 : 1;
}

// upfirdn's length for n samples: std::size_t(-1) when too long.
std::size_t length_of(const UpfirdnFilterState& f, std::size_t n) {
  return upfirdn_length(n, f.m, f.up, f.down);
}

// The outputs that n samples complete and upfirdn() of them has: those k
// with k * down < n * up, at most the length. With up >= m that bound is
// the length itself; below it, n * up < (n - 1) * up + m fits.
std::size_t ready(const UpfirdnFilterState& f, std::size_t n) {
  const std::size_t length = length_of(f, n);
  if (length == std::size_t(-1) || f.up >= f.m) return length;
  const std::size_t span = n * f.up;
  return span / f.down + (span % f.down != 0);
}

// The first sample of a window for outputs from k on, of n samples so far:
// output k takes samples ceil((k * down - m + 1) / up) .. k * down / up;
// the window starts at the multiple of align at or below the first of
// them (or the next sample to come, or k * down / up where k takes none).
std::size_t window_start(const UpfirdnFilterState& f, std::size_t k,
                         std::size_t n) {
  const std::size_t kd = k * f.down;
  const std::size_t lowest = kd + 1 > f.m ? (kd + 1 - f.m + f.up - 1) / f.up : 0;
  const std::size_t needed = std::min(std::min(lowest, kd / f.up), n);
  return needed / f.align * f.align;
}

// The most samples held after a block: the samples of the taps' reach
// before the next output, and up to align - 1 before them.
std::size_t most_held(const UpfirdnFilterState& f) {
  return (f.m + f.up - 1) / f.up + f.align + 1;
}

bool reserve(UpfirdnFilterState& f, std::size_t samples) {
  if (samples <= f.capacity) return true;
  void* grown = std::realloc(f.history, samples * doubles_per_sample(f) * sizeof(double));
  if (grown == nullptr) return false;
  f.history = static_cast<double*>(grown);
  f.capacity = samples;
  return true;
}

// Outputs emitted .. end - 1 over the held window into out, then the
// samples that later outputs no longer need dropped.
void emit(UpfirdnFilterState& f, std::size_t end, double* out) {
  const std::size_t shift = f.origin / f.align * f.phases;
  upfirdn(f.history, f.held, f.x_complex, f.taps, f.m, f.h_complex,
          static_cast<double>(f.up), static_cast<double>(f.down),
          f.emitted - shift, end - f.emitted, out);
  f.emitted = end;
  const std::size_t start = window_start(f, f.emitted, f.seen);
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
  if (m == 0 || up == 0 || down == 0 || up > kMaxStreamFactor ||
      down > kMaxStreamFactor || upfirdn_length(1, m, up, down) == std::size_t(-1)) {
    return nullptr;
  }
  // Zeroed: no samples seen, none held, no history yet.
  auto* f = static_cast<UpfirdnFilterState*>(std::calloc(1, sizeof(UpfirdnFilterState)));
  if (f == nullptr) return nullptr;
  const std::size_t tap_doubles = h_complex ? 2 * m : m;
  f->taps = static_cast<double*>(std::malloc(tap_doubles * sizeof(double)));
  if (f->taps == nullptr) {
    std::free(f);
    return nullptr;
  }
  std::memcpy(f->taps, h, tap_doubles * sizeof(double));
  const std::size_t g = std::gcd(up, down);
  f->m = m;
  f->up = up;
  f->down = down;
  f->align = down / g;
  f->phases = up / g;
  f->x_complex = x_complex;
  f->h_complex = h_complex;
  return f;
}

UpfirdnFilterState* stream_filter_copy(const UpfirdnFilterState* f) noexcept {
  UpfirdnFilterState* copy =
      stream_filter_new(f->taps, f->m, f->h_complex, f->x_complex, f->up, f->down);
  if (copy == nullptr) return nullptr;
  if (!reserve(*copy, f->held)) {
    stream_filter_free(copy);
    return nullptr;
  }
  if (f->held > 0) {
    std::memcpy(copy->history, f->history,
                f->held * doubles_per_sample(*f) * sizeof(double));
  }
  copy->held = f->held;
  copy->origin = f->origin;
  copy->seen = f->seen;
  copy->emitted = f->emitted;
  return copy;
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
  const std::size_t end = ready(*f, f->seen + n);
  return end == std::size_t(-1) ? end : end - f->emitted;
}

std::size_t stream_filter_tail(const UpfirdnFilterState* f) noexcept {
  return length_of(*f, f->seen) - f->emitted;
}

bool stream_filter_block(UpfirdnFilterState* f, const double* x,
                         std::size_t n, double* out) noexcept {
  if (n == 0) return true;
  if (stream_filter_outputs(f, n) == std::size_t(-1) ||
      !reserve(*f, std::max(f->held, most_held(*f)) + std::min(n, kStep))) {
    return false;
  }
  // Steps of at most kStep samples: the outputs of any cutting are the
  // same, and the history stays short.
  const std::size_t E = doubles_per_sample(*f);
  const std::size_t out_doubles = doubles_per_output(*f);
  for (std::size_t done = 0; done < n;) {
    const std::size_t step = std::min(kStep, n - done);
    std::memcpy(f->history + f->held * E, x + done * E, step * E * sizeof(double));
    f->held += step;
    f->seen += step;
    done += step;
    const std::size_t before = f->emitted;
    emit(*f, ready(*f, f->seen), out);
    out += (f->emitted - before) * out_doubles;
  }
  return true;
}

void stream_filter_flush(UpfirdnFilterState* f, double* out) noexcept {
  emit(*f, length_of(*f, f->seen), out);
  stream_filter_reset(f);
}

}  // namespace core
}  // namespace tolmaven
