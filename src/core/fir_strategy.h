// The one place that chooses how a phase's outputs are summed. Every path
// gives each output the same sum, from +0 in ascending t; they differ only
// in how many outputs share the work. Which shapes take which path, with
// taps the phase's taps, D its decimation and E the doubles per sample
// (1 real, 2 complex):
//
//   shape                                         path (file)
//   no taps                                       zeros
//   D = 1, outputs with every tap, taps <= 128    register filters, a pair of
//     (register_taps(E); 32 for real samples on     vectors at a time up to
//     8 lanes), at least one group of               kShortTaps (16; 24) taps,
//     register_vectors(taps) vectors                kLongVectors above
//                                                   (fir_short_filters.h)
//   D = 1, outputs with every tap, at least       transposed panels
//     kLanes * kRegisterVectors of them             (fir_panels.h)
//   D = 1, near the ends, finite taps, a run of   transposed panels over the
//     kLanes * kEdgeSpan outputs sharing at least   terms any of them has
//     kPanelTerms terms                             (fir_panels.h)
//   D = 1, any other whole block                  block sums (fir_block_sums.h)
//   D > 1, E = 1, outputs with every tap, a       strided panels
//     panel of (kSpan + kTapPass - pass) / D        (fir_panels.h)
//     rows' worth
//   D > 1, E = 1, outputs with every tap, no      decimated windows, kLanes *
//     such panel, taps >= kLanes                    kWindowVectors outputs at
//                                                   a time
//                                                   (fir_decimated_windows.h)
//   D > 1, any other whole block                  block sums over decimated
//                                                   streams
//                                                   (fir_decimated_streams.h)
//   the last outputs, fewer than a block          one at a time (Phase::output)
//
// Outputs that come out NaN are summed again by Phase::exact_output
// (fir_phase.h), for the NaN the plain sum gives.
#ifndef TOLMAVEN_CORE_FIR_STRATEGY_H
#define TOLMAVEN_CORE_FIR_STRATEGY_H

#include <algorithm>
#include <cmath>

#include "core/fir_block_sums.h"
#include "core/fir_decimated_streams.h"
#include "core/fir_decimated_windows.h"
#include "core/fir_panels.h"
#include "core/fir_phase.h"
#include "core/fir_short_filters.h"

TOLMAVEN_VARIANT_BEGIN

bool Phase::sums(std::ptrdiff_t s_first, std::ptrdiff_t count,
                 const Destination& to) const {
  if (taps == 0) {
    for (std::ptrdiff_t s = 0; s < count; ++s) std::fill_n(to.out + s * to.step, E, 0.0);
    return false;
  }
  return D == 1 ? undecimated_sums(s_first, count, to)
                : decimated_sums(s_first, count, to);
}

bool Phase::undecimated_sums(std::ptrdiff_t s_first, std::ptrdiff_t count,
                             const Destination& to) const {
  const std::ptrdiff_t per_block = kBlock / E;
  const std::ptrdiff_t end = s_first + count;
  // Outputs from `full` to `full_end` - 1 have every tap.
  const std::ptrdiff_t full = std::max(s_first, taps - 1 - q);
  const std::ptrdiff_t full_end = std::min(end, n - q);
  const Streams in_place{x, 0};
  constexpr std::ptrdiff_t kFew = kLanes * kRegisterVectors;
  bool finite_taps = true;
  for (std::ptrdiff_t t = 0; t < taps; ++t) finite_taps &= std::isfinite(c[t * c_step]);
  bool nan = false;
  std::ptrdiff_t s = s_first;
  while (s + per_block <= end) {
    const std::ptrdiff_t together = register_vectors(taps);
    if (taps <= register_taps(E) && s >= full && (full_end - s) * E >= together * kLanes) {
      // Whole groups of vectors of outputs with every tap.
      const std::ptrdiff_t vectors = (full_end - s) * E / kLanes / together * together;
      const Destination rest{to.out + (s - s_first) * to.step, to.step, E};
      nan |= add_register_filter(taps, ShortRun{c, c_step, x + at(s) * E, vectors, rest});
      s += vectors * kLanes / E;
      continue;
    }
    if (s >= full && full_end - s >= kFew) {
      // Outputs with every tap, as many as fit the panel.
      const std::ptrdiff_t span =
          std::min<std::ptrdiff_t>(kSpan, (full_end - s) / kFew * kRegisterVectors);
      panel_block(s, span, 0, taps - 1, s_first, to, nan);
      s += kLanes * span;
      continue;
    }
    // Near the ends, with finite taps, kEdgeSpan * kLanes outputs at a
    // time over the terms any of them has, when they share enough.
    const std::ptrdiff_t edge = s + kLanes * kEdgeSpan - 1;
    if (finite_taps && edge < end && hi(s) - lo(edge) >= kPanelTerms) {
      panel_block(s, kEdgeSpan, lo(s), hi(edge), s_first, to, nan);
      s += kLanes * kEdgeSpan;
      continue;
    }
    nan |= block_to(s, s - s_first, to, in_place);
    s += per_block;
  }
  return one_by_one(s, end, s_first, to) || nan;
}

// The outputs with every tap, from `full` to `full_end` - 1, go by panels
// of real samples where they fill one; the rest by decimated streams.
bool Phase::decimated_sums(std::ptrdiff_t s_first, std::ptrdiff_t count,
                           const Destination& to) const {
  const std::ptrdiff_t end = s_first + count;
  const std::ptrdiff_t first_full = taps - 1 - q <= 0 ? 0 : (taps - 1 - q + D - 1) / D;
  const std::ptrdiff_t full = std::min(end, std::max(s_first, first_full));
  const std::ptrdiff_t full_end =
      n - 1 - q < 0 ? full : std::max(full, std::min(end, (n - 1 - q) / D + 1));
  const std::ptrdiff_t pass = std::min<std::ptrdiff_t>(kTapPass, taps);
  const std::ptrdiff_t span =
      (kSpan + kTapPass - pass) / D / kRegisterVectors * kRegisterVectors;
  // Where not one panel fits, windows read straight from x.
  const bool windows = span == 0 && taps >= kLanes;
  if (E > 1 || (span == 0 && !windows)) return decimated(s_first, end, s_first, to);
  bool nan = decimated(s_first, full, s_first, to);
  std::ptrdiff_t s = full;
  if (windows) {
    for (; full_end - s >= kLanes * kWindowVectors; s += kLanes * kWindowVectors) {
      window_block(s, s_first, to, nan);
    }
  } else {
    for (; full_end - s >= kLanes * span; s += kLanes * span) {
      panel_block(s, span, 0, taps - 1, s_first, to, nan);
    }
  }
  return decimated(s, end, s_first, to) || nan;
}

TOLMAVEN_VARIANT_END

#endif
