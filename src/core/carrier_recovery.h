// Carrier recovery at one sample per symbol: a second-order loop that
// tracks the carrier's frequency and phase, taking symbols in blocks of
// any lengths and giving each one turned back by the loop's phase, with
// the phase and the frequency at that symbol.
//
// Symbol k leaves as y_k = x_k exp(-i phi_k). A phase detector measures
// the angle between y_k and its reference a_k: for PSK a Costas detector
// (BPSK: Re(y) Im(y), the classic Costas loop; QPSK: its hard-limited form
// Im(y) sgn(Re(y')) - Re(y) sgn(Im(y')) over the parts y' turned onto the
// diagonals, divided by sqrt(2); higher orders Im(y conj(a)) for the
// nearest point a), for QAM the decision-directed Im(y conj(a)), a the
// nearest point. All have a gain of 1 near lock for unit average energy.
// During a preamble, its known symbols are the references (data aided),
// which fixes the phase among the constellation's M-fold (QAM: 4-fold)
// symmetric locks. Then, with e_k the error,
//   frequency += K2 e_k,   phi_{k+1} = phi_k + frequency + K1 e_k,
// phi kept in [-pi, pi] (an exact remainder). A non-finite error leaves
// the loop as it was.
//
// Standard C++ only; nothing here calls R or throws.
#ifndef TOLMAVEN_CORE_CARRIER_RECOVERY_H
#define TOLMAVEN_CORE_CARRIER_RECOVERY_H

#include <cstddef>

#include "core/loop_memory.h"
#include "core/symbol_slicer.h"

namespace tolmaven {
namespace core {

// What the loop keeps between blocks, named as R's state names them.
#define TOLMAVEN_CARRIER_MEMORY(X)                          \
  X(phase)     /* the next symbol's phase, radians */       \
  X(frequency) /* radians per symbol */                     \
  X(symbols)   /* symbols taken */

struct CarrierMemory {
  TOLMAVEN_CARRIER_MEMORY(TOLMAVEN_MEMORY_FIELD)
};

// A loop's first memory: its phase in radians and its frequency in cycles
// per symbol.
CarrierMemory carrier_start(double phase, double frequency) noexcept;

// Whether a loop can run: a bandwidth B_n T in (0, 1), a positive finite
// damping, a valid slicer.
bool carrier_accepted(double bandwidth, double damping, const Slicer& slicer) noexcept;

class CarrierRecovery {
 public:
  // The loop's gains for a bandwidth B_n T in (0, 1) and a positive
  // damping, the decisions of a valid slicer, and the preamble's first
  // `preamble` symbols ((re, im) pairs), which must outlive the loop.
  CarrierRecovery(double bandwidth, double damping, const Slicer& slicer,
                  const double* preamble, std::size_t preamble_length) noexcept;

  // false, with nothing taken, where the memory is not finite or its
  // count of symbols is not a whole number.
  bool restore(const CarrierMemory& memory) noexcept;
  const CarrierMemory& memory() const noexcept { return m_; }

  // Takes n symbols x (pairs) and writes them turned back to y (pairs),
  // with their phases (radians) and the frequency after each (cycles per
  // symbol).
  void run(const double* x, std::size_t n, double* y, double* phases,
           double* frequencies) noexcept;

 private:
  double error(double re, double im) const;

  double proportional_, integral_;
  Slicer slicer_;
  const double* preamble_;
  std::size_t preamble_length_;
  CarrierMemory m_;
};

}  // namespace core
}  // namespace tolmaven

#endif
