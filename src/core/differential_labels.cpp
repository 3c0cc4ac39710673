/*
 * Accumulates label increments into rotations and recovers them as differences, both directions
 * restarting from rotation 0 on each call, so a sequence encoded in one call must be decoded from
 * its first symbol.
 */
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/differential_labels.h"

#include "core/constellation_decisions.h"

namespace tolmaven {
namespace constellation {

void differential_encode(const int* labels, std::size_t n,
                         const DifferentialTables& t, int* out) {
  const int rest = t.k - t.s;
  const int classes = 1 << t.s;
  const int representatives = 1 << rest;
  int rotation = 0;
  for (std::size_t i = 0; i < n; ++i) {
    rotation = (rotation + t.increment_of[labels[i] >> rest]) & (classes - 1);
    out[i] = t.label_at[rotation * representatives + (labels[i] & (representatives - 1))];
  }
}

void differential_decode(const int* decided, std::size_t n,
                         const DifferentialTables& t, int* out) {
  const int rest = t.k - t.s;
  const int classes = 1 << t.s;
  int previous = 0;  // the rotation before the first symbol
  for (std::size_t i = 0; i < n; ++i) {
    if (decided[i] < 0) {
      out[i] = kNoLabel;
      previous = -1;
      continue;
    }
    const int rotation = t.rotation_of[decided[i]];
    // The mask wraps a negative difference modulo the classes: with 4 of them, rotation 1 after 3
    // gives -2 & 3 = 2.
    out[i] = previous < 0 ? kNoLabel
                          : (t.code_of[(rotation - previous) & (classes - 1)] << rest) |
                                t.representative_of[decided[i]];
    // Stored even when this output is kNoLabel, so decoding resumes with the next valid decision.
    previous = rotation;
  }
}

}  // namespace constellation
}  // namespace tolmaven
