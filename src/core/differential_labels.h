// Differential encoding over a constellation's rotations, so that the
// decisions' bits do not depend on which of its symmetric phases a carrier
// loop locked to. The constellation's points fall into S = 2^s classes of
// rotation (S = M for M-PSK, whose points turn into each other by 2 pi /
// M; S = 4 for square QAM, by quarter turns), and each point is rotation
// r of one of R representatives q. A label's first s bits give an
// increment of the rotation (through increment_of, by the bits' value),
// its other k - s bits the representative; the symbol carries rotation
// r_k = r_{k-1} + increment mod S, from r_{-1} = 0. Decoding takes the
// difference of consecutive decisions' rotations back to bits (code_of,
// by increment) and keeps the representative's bits. The tables are the
// constellation's (R/constellation.R makes them). Standard C++ only;
// nothing here allocates, throws or keeps state.
#ifndef TOLMAVEN_CORE_DIFFERENTIAL_LABELS_H
#define TOLMAVEN_CORE_DIFFERENTIAL_LABELS_H

#include <cstddef>

namespace tolmaven {
namespace constellation {

struct DifferentialTables {
  int k;                    // bits per symbol
  int s;                    // bits of the rotation's increment: S = 2^s
  const int* increment_of;  // 2^s: the increment of the first s bits
  const int* code_of;       // 2^s: the first s bits of an increment
  const int* label_at;      // S * R: the label of rotation r of
                            // representative q, at r * R + q
  const int* rotation_of;   // M: the rotation of each label's point
  const int* representative_of;  // M: its representative
};

// The n labels of the bits to send into the labels of the points that
// carry them differentially.
void differential_encode(const int* labels, std::size_t n,
                         const DifferentialTables& t, int* out);

// The n labels decided into the labels of the bits they carry: negative
// (no decision) for a negative decision and for the one after it, whose
// increment is unknown.
void differential_decode(const int* decided, std::size_t n,
                         const DifferentialTables& t, int* out);

}  // namespace constellation
}  // namespace tolmaven

#endif
