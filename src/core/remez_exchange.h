// Equiripple linear-phase FIR design by the Parks-McClellan algorithm: the
// Remez exchange on a dense grid of the bands. Standard C++ only: pointers
// and sizes, no R.
//
// A filter of n taps, symmetric or antisymmetric, has an amplitude
// A(f) = Q(f) P(f) with P(f) = sum_k a_k cos(2 pi k f), k = 0 .. r - 1, and
//   Q = 1,          r = (n + 1) / 2   n odd, symmetric
//   Q = cos(pi f),  r = n / 2         n even, symmetric
//   Q = sin(2 pi f), r = (n - 1) / 2  n odd, antisymmetric
//   Q = sin(pi f),  r = n / 2         n even, antisymmetric
// (f in cycles per sample). The weighted error W (D - A) is W Q (D / Q - P),
// so each design is the best polynomial P in x = cos(2 pi f), of degree
// r - 1, for the desired D / Q under the weight W Q. The exchange keeps a
// reference of r + 1 grid points, on which the error alternates in sign
// with a common magnitude delta (the barycentric form of the interpolant
// gives delta and P), and replaces it by the r + 1 alternating extrema of
// the error over the whole grid, until the reference stays the same: then
// delta is the least largest error on the grid.
#ifndef TOLMAVEN_CORE_REMEZ_EXCHANGE_H
#define TOLMAVEN_CORE_REMEZ_EXCHANGE_H

#include <cstddef>

#include "core/codes.h"

namespace tolmaven {
namespace remez {

// A band: its edges in cycles per sample (0 <= lower < upper <= 1/2), the
// desired amplitude at each edge (linear between them) and the weight
// (positive).
struct Band {
  double lower;
  double upper;
  double desired_lower;
  double desired_upper;
  double weight;
};

// The response (core::FirResponse): symmetric taps, antisymmetric taps (a
// Hilbert transformer, say), or antisymmetric taps for a differentiator,
// whose desired amplitude is the band's desired value times f and whose
// weight, in bands where that value is not 0, is divided by f (the error
// is then relative to the slope).
using Response = core::FirResponse;

// How a design ended (core::RemezOutcome):
//   kRemezConverged    the reference stayed the same, or the largest error
//                      on the grid equals |delta| to 1e-10 of it, or is
//                      rounding (1e-13 of the desired values);
//   kRemezIterations   the iterations allowed ran out first;
//   kRemezAlternation  the error had fewer than r + 1 alternating extrema
//                      (as where the ripple is below the rounding of the
//                      error);
//   kRemezGrid         the bands have fewer grid points than r + 1, or two
//                      share one x = cos(2 pi f) in doubles.
using Outcome = core::RemezOutcome;

// What the exchange reached: its outcome, the iterations it made, |delta|
// of the last reference and the largest weighted error on the grid.
struct Result {
  Outcome outcome;
  int iterations;
  double ripple;
  double largest_error;
};

// r, the number of cosines of P for n taps (0 where n taps cannot carry the
// response: n = 0, or n = 1 antisymmetric).
std::size_t basis_size(std::size_t n, Response response) noexcept;

// Called between pieces of about a millisecond of work, so that a long
// design can be stopped: it may throw, and the design then stops with
// nothing held.
using Poll = void (*)(void* context);

// The n taps (n >= 1, basis_size() > 0) of the design for the bands
// (count >= 1, in increasing order, not touching), into taps; grid_density
// grid points per extremum (>= 1); at most max_iterations exchanges.
// Grid: spacing 0.5 / (grid_density * r); each band from its lower edge in
// steps of that spacing, the last step replaced by the upper edge; a band
// from 0 starts one step up where Q(0) = 0, and the grid's last point is
// dropped where Q(1/2) = 0 and it lies within one step of 1/2. The first
// reference is r + 1 grid points evenly spread by index. The taps are
// written whatever the outcome: those of the last reference (all 0 for
// kRemezGrid and kRemezAlternation). poll(context) is called every few grid passes.
// May throw std::bad_alloc, and whatever poll throws.
Result design(std::size_t n, const Band* bands, std::size_t count,
              Response response, std::size_t grid_density, int max_iterations,
              double* taps, Poll poll, void* context);

}  // namespace remez
}  // namespace tolmaven

#endif
