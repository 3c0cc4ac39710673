// upfirdn as phases of the FIR engine: each phase of the polyphase filter
// is a decimated convolution (a Phase), and complex taps are four real
// sums combined.
#ifndef TOLMAVEN_CORE_UPFIRDN_PHASES_H
#define TOLMAVEN_CORE_UPFIRDN_PHASES_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

#include "core/fir_panels.h"
#include "core/fir_phase.h"
#include "core/fir_strategy.h"
#include "core/lengths.h"
#include "core/upfirdn_in_order.h"
#include "core/upfirdn_resampling.h"

TOLMAVEN_VARIANT_BEGIN

// Outputs of each phase per window of upfirdn's outputs, and outputs per
// stack buffer when complex parts are combined.
constexpr std::ptrdiff_t kWindow = 1024;
constexpr std::ptrdiff_t kPart = 2048;
// Doubles of the stack buffer that gathers each phase's outputs side by
// side, and the fewest outputs of each phase for which that pays.
constexpr std::ptrdiff_t kGathered = 8192;
constexpr std::ptrdiff_t kGatheredPerPhase = 32;
// Doubles of the stack buffer of taps for interpolation in order: the
// most taps, rounded up to a multiple of up, that it takes.
constexpr std::ptrdiff_t kInOrderTaps = 4096;
// Doubles between the end of one phase's outputs and the next's in that
// buffer, so that the phases read together while interleaving do not lie
// a multiple of 4 KB apart.
constexpr std::ptrdiff_t kGatheredPad = 8;

// The smallest s with s * d >= a, for d > 0 and any a >= -d.
std::ptrdiff_t ceil_div(std::ptrdiff_t a, std::ptrdiff_t d) { return a <= 0 ? 0 : (a + d - 1) / d; }

// The outputs j = 0 .. size - 1 of a window, each of E doubles, from the
// buffer that holds output j at gathered + (j % U) * row + (j / U) * E,
// into y in order.
void interleave(const double* gathered, std::ptrdiff_t row, std::ptrdiff_t U,
                std::ptrdiff_t size, std::ptrdiff_t E, double* y) {
  std::ptrdiff_t j0 = 0;
  if (E == 1 && U % kLanes == 0) {
    // kLanes outputs of kLanes phases at a time, transposed.
    for (; j0 + kLanes * U <= size; j0 += kLanes * U) {
      for (std::ptrdiff_t i = 0; i < U; i += kLanes) {
        Lanes o[kLanes];
        load_transposed(o, gathered + i * row + j0 / U, row);
        double* to = y + j0 + i;
        for (int k = 0; k < kLanes; ++k) store(to + k * U, o[k]);
      }
    }
  }
  for (; j0 < size; j0 += U) {
    const double* from = gathered + (j0 / U) * E;
    double* to = y + j0 * E;
    const std::ptrdiff_t phases = std::min(U, size - j0);
    if (E == 1) {
      for (std::ptrdiff_t i = 0; i < phases; ++i) to[i] = from[i * row];
    } else {
      for (std::ptrdiff_t i = 0; i < phases; ++i) {
        to[2 * i] = from[i * row];
        to[2 * i + 1] = from[i * row + 1];
      }
    }
  }
}

// upfirdn with real taps: coefficient j at c[j * c_step] for j < taps,
// over a signal of n samples of E doubles. Output k sums the products with the
// samples (k * down - j) / up that are whole and exist. With g the
// greatest common divisor of up and down, outputs k and k + up / g share
// the phase r = (k * down) mod up, so the outputs k0 + s * up / g of one
// phase are a convolution of x with the taps r, r + up, ..., decimated by
// down / g (a Phase). Sizes fit in std::ptrdiff_t: see UpfirdnRate.
struct PolyphaseFilter : Filtering {
  std::ptrdiff_t up;
  std::ptrdiff_t down;

  // The outputs k0 + s * up / g, for k0 below the result's length.
  Phase phase(std::ptrdiff_t k0) const {
    const std::ptrdiff_t r = (k0 * down) % up;
    const std::ptrdiff_t phase_taps = r < taps ? (taps - 1 - r) / up + 1 : 0;
    return Phase{{x, n, E, c + r * c_step, up * c_step, phase_taps},
                 down / std::gcd(up, down), (k0 * down - r) / up};
  }

  // Outputs first .. first + count - 1 into out[0 .. count * E - 1]:
  // interpolations by a multiple of kLanes, with few enough taps, take
  // their outputs with every tap in order (upfirdn_in_order.h), and so do
  // resamplings with down > 1 and at least kLanes phases
  // (upfirdn_resampling.h); the rest go phase by phase.
  void outputs(std::ptrdiff_t first, std::ptrdiff_t count, double* out) const {
    const std::ptrdiff_t T = (taps + up - 1) / up;  // taps of phase 0
    if (resampled_in_order(T, count)) {
      resampled_outputs(T, first, count, out);
      return;
    }
    if (down != 1 || up % kLanes != 0 || T * up > kInOrderTaps) {
      phase_outputs(first, count, out);
      return;
    }
    // Samples s_begin .. s_end - 1 have every tap, and all their outputs
    // are among first .. first + count - 1.
    const std::ptrdiff_t s_begin = std::max(T - 1, ceil_div(first, up));
    const std::ptrdiff_t s_end = std::min(n, (first + count) / up);
    if (s_begin >= s_end) {
      phase_outputs(first, count, out);
      return;
    }
    phase_outputs(first, s_begin * up - first, out);
    double rows[kInOrderTaps];
    for (std::ptrdiff_t j = 0; j < T * up; ++j) rows[j] = j < taps ? c[j * c_step] : 0.0;
    double* y = out + (s_begin * up - first) * E;
    if (in_order_outputs(TapRows{rows, T, up}, E, x, s_begin, s_end, y)) {
      for (std::ptrdiff_t k = s_begin * up; k < s_end * up; ++k) {
        for (std::ptrdiff_t ch = 0; ch < E; ++ch) {
          double& yk = out[(k - first) * E + ch];
          if (yk != yk) yk = phase(k % up).exact_output(k / up, ch);
        }
      }
    }
    phase_outputs(s_end * up, first + count - s_end * up, out + (s_end * up - first) * E);
  }

 private:
  // Whether `count` outputs go in order as a resampling: down > 1, at
  // least kLanes phases, a real signal at a ratio near 1 or a complex one
  // decimated by at most 4, every phase's taps at least a row of samples,
  // the taps laid out by position fitting their buffer, and outputs enough
  // for their periods.
  bool resampled_in_order(std::ptrdiff_t T, std::ptrdiff_t count) const {
    const std::ptrdiff_t U = up / std::gcd(up, down);
    const std::ptrdiff_t width = U + kLanes;
    const bool shape = E == 1 ? near_one(up, down) : down <= 4 * up;
    return down > 1 && U >= kLanes && shape && T >= kLanes / E &&
           width <= kResamplingPositions && T * width <= kResamplingTaps &&
           count >= 2 * kResamplingPeriods * U;
  }

  // The outputs with every tap and a sample of x to spare on either side,
  // from the first output k whose last sample i = k * down / up is T to
  // the last whose i is n - 2, kResamplingPeriods periods at a time in
  // order (upfirdn_resampling.h); the rest phase by phase.
  void resampled_outputs(std::ptrdiff_t T, std::ptrdiff_t first, std::ptrdiff_t count,
                         double* out) const {
    const std::ptrdiff_t U = up / std::gcd(up, down);
    const std::ptrdiff_t k_begin = std::max(first, ceil_div(T * up, down));
    const std::ptrdiff_t k_end = std::min(first + count, ceil_div((n - 1) * up, down));
    const std::ptrdiff_t span = kResamplingPeriods * U;
    // The periods' last groups write up to kLanes - 1 outputs past them.
    const std::ptrdiff_t runs = k_end - k_begin >= span + kLanes
                                    ? (k_end - k_begin - kLanes) / span : 0;
    if (runs == 0) {
      phase_outputs(first, count, out);
      return;
    }
    const std::ptrdiff_t k_stop = k_begin + runs * span;
    phase_outputs(first, k_begin - first, out);
    if (resampled_runs(T, U, k_begin, runs, out + (k_begin - first) * E)) {
      for (std::ptrdiff_t k = k_begin; k < k_stop; ++k) {
        for (std::ptrdiff_t ch = 0; ch < E; ++ch) {
          double& yk = out[(k - first) * E + ch];
          if (yk != yk) yk = phase(k % U).exact_output(k / U, ch);
        }
      }
    }
    phase_outputs(k_stop, first + count - k_stop, out + (k_stop - first) * E);
  }

  // `runs` runs of kResamplingPeriods periods of outputs from k_begin,
  // every one with every tap, into y; the taps laid out by position in
  // buffers of this call's. Whether any is NaN.
  bool resampled_runs(std::ptrdiff_t T, std::ptrdiff_t U, std::ptrdiff_t k_begin,
                      std::ptrdiff_t runs, double* y) const {
    double rows[kResamplingTaps];
    std::ptrdiff_t last[kResamplingPositions];
    const std::ptrdiff_t width = U + kLanes;
    // Column q holds the taps of the phase r = (q * down) mod up; its
    // output in period 0 takes the samples up to (q * down) / up.
    for (std::ptrdiff_t q = 0; q < width; ++q) {
      const std::ptrdiff_t r = q * down % up;
      for (std::ptrdiff_t t = 0; t < T; ++t) {
        const std::ptrdiff_t j = r + t * up;
        rows[t * width + q] = j < taps ? c[j * c_step] : 0.0;
      }
      last[q] = q * down / up;
    }
    const PositionTaps laid_out{rows, T, width, last};
    const std::ptrdiff_t D = down / std::gcd(up, down);
    const std::ptrdiff_t span = kResamplingPeriods * U;
    bool nan = false;
    for (std::ptrdiff_t i = 0; i < runs; ++i) {
      double* to = y + i * span * E;
      const std::ptrdiff_t k = k_begin + i * span;
      nan |= E == 1 ? resampling_periods<1>(laid_out, x, U, D, k, to)
                    : resampling_periods<2>(laid_out, x, U, D, k, to);
    }
    return nan;
  }

  // The outputs phase by phase. With U phases, each phase's outputs of a
  // window of U * per_phase outputs go side by side into a stack buffer,
  // where its sums are written as whole vectors, and are then interleaved
  // into out in order while the buffer is in the cache. With too many
  // phases for that buffer, each phase writes to every U-th output of a
  // window of them directly.
  void phase_outputs(std::ptrdiff_t first, std::ptrdiff_t count, double* out) const {
    if (count <= 0) return;
    const std::ptrdiff_t U = up / std::gcd(up, down);
    if (U == 1) {
      phase(0).outputs(first, count, Destination{out, E, E});
      return;
    }
    const std::ptrdiff_t per_phase = (kGathered / U - kGatheredPad) / E;
    if (per_phase >= kGatheredPerPhase) {
      gathered_outputs(first, count, out, U, per_phase);
      return;
    }
    const std::ptrdiff_t window =
        std::min<std::ptrdiff_t>(U, PTRDIFF_MAX / kWindow) * kWindow;
    for (std::ptrdiff_t k = first, size; k < first + count; k += size) {
      size = std::min(window, first + count - k);
      each_phase(k, size, U, [&](std::ptrdiff_t k0, std::ptrdiff_t s_first) {
        return Destination{out + (k0 + s_first * U - first) * E, U * E, E};
      });
    }
  }

  // For each phase with outputs among k .. k + size - 1 (at most size of
  // them, whatever U is), its outputs there into where(k0, s_first),
  // phase k0 from its output s_first on.
  template <typename Where>
  void each_phase(std::ptrdiff_t k, std::ptrdiff_t size, std::ptrdiff_t U,
                  Where where) const {
    for (std::ptrdiff_t i = 0; i < U && i < size; ++i) {
      const std::ptrdiff_t k0 = (k + i) % U;
      const std::ptrdiff_t s_first = ceil_div(k - k0, U);
      const std::ptrdiff_t s_count = ceil_div(k + size - k0, U) - s_first;
      if (s_count > 0) phase(k0).outputs(s_first, s_count, where(k0, s_first));
    }
  }

  // Output k + j of a window from k is output j / U of the window's i-th
  // phase, i = j % U: each_phase() puts it at gathered + i * row + (j / U)
  // * E.
  void gathered_outputs(std::ptrdiff_t first, std::ptrdiff_t count, double* out,
                        std::ptrdiff_t U, std::ptrdiff_t per_phase) const {
    double gathered[kGathered];
    const std::ptrdiff_t window = U * per_phase;
    const std::ptrdiff_t row = per_phase * E + kGatheredPad;
    for (std::ptrdiff_t k = first, size; k < first + count; k += size) {
      size = std::min(window, first + count - k);
      each_phase(k, size, U, [&](std::ptrdiff_t k0, std::ptrdiff_t) {
        return Destination{gathered + ((k0 - k % U + U) % U) * row, E, E};
      });
      interleave(gathered, row, U, size, E, out + (k - first) * E);
    }
  }
};

// upfirdn of a real or complex signal with real or complex taps, outputs
// first .. first + count - 1 into out (complex outputs as (re, im) pairs).
// Complex taps take four real sums, each the plain sum from +0: re =
// sum(h_re x_re) - sum(h_im x_im), im = sum(h_re x_im) + sum(h_im x_re);
// the second pass goes through a stack buffer a chunk at a time.
void upfirdn_outputs(const double* x, std::ptrdiff_t n, bool x_complex, const double* h,
               std::ptrdiff_t m, bool h_complex, const UpfirdnRate& rate,
               std::ptrdiff_t first, std::ptrdiff_t count, double* out) {
  const std::ptrdiff_t E = x_complex ? 2 : 1;
  const std::ptrdiff_t h_step = h_complex ? 2 : 1;
  const PolyphaseFilter re_taps{{x, n, E, h, h_step, m}, rate.up, rate.down};
  if (!h_complex) {
    re_taps.outputs(first, count, out);
    return;
  }
  const PolyphaseFilter im_taps{{x, n, E, h + 1, h_step, m}, rate.up, rate.down};
  const std::ptrdiff_t chunk = kPart / 2;
  double part[kPart];
  for (std::ptrdiff_t k = first; k < first + count; k += chunk) {
    const std::ptrdiff_t size = std::min(chunk, first + count - k);
    double* y = out + (k - first) * 2;
    if (x_complex) {
      // (sum(h_re x_re), sum(h_re x_im)) in y, (sum(h_im x_re),
      // sum(h_im x_im)) in part.
      re_taps.outputs(k, size, y);
      im_taps.outputs(k, size, part);
      for (std::ptrdiff_t i = 0; i < size; ++i) {
        y[2 * i] = y[2 * i] - part[2 * i + 1];
        y[2 * i + 1] = first_nan_sum(y[2 * i + 1], part[2 * i]);
      }
    } else {
      re_taps.outputs(k, size, part);
      im_taps.outputs(k, size, part + size);
      for (std::ptrdiff_t i = 0; i < size; ++i) {
        y[2 * i] = part[i];
        y[2 * i + 1] = part[size + i];
      }
    }
  }
}

TOLMAVEN_VARIANT_END

#endif
