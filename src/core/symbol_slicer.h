// The decisions the synchronisers and equalisers take one symbol at a
// time: the nearest point of an M-PSK or square M-QAM constellation of
// unit average energy, as psk() and qam() make them. Standard C++ only;
// a slicer is a few hundred bytes of plain values, safe to copy and to
// use from any thread.
#ifndef TOLMAVEN_CORE_SYMBOL_SLICER_H
#define TOLMAVEN_CORE_SYMBOL_SLICER_H

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/codes.h"
#include "core/constellation_decisions.h"

namespace tolmaven {
namespace core {

// The families are codes.h's (kPskFamily, kQamFamily); kNoFamily, where a
// loop takes no decisions, is none of them.
constexpr int kNoFamily = 0;

class Slicer {
 public:
  // No decisions: valid() only where none are needed.
  Slicer() noexcept {}
  // M-PSK (M = 2, 4, ..., 64) with points at phase + 2 pi p / M, or
  // square M-QAM (M = 4, 16, ..., 1024) of levels (2 i - L + 1) d on each
  // axis, d = sqrt(3 / (2 (M - 1))); anything else is not valid().
  Slicer(int family, int M, double phase) noexcept;

  int family() const noexcept { return family_; }
  bool valid() const noexcept { return family_ != kNoFamily; }
  // M for PSK, the levels per axis for QAM.
  int size() const noexcept { return size_; }

  // BPSK and QPSK: (re, im) turned so that the points lie on +-1 (BPSK)
  // or on the diagonals (QPSK), where the signs of (u, v) decide.
  void turn_to_signs(double re, double im, double& u, double& v) const noexcept {
    u = re * turn_re_ - im * turn_im_;
    v = re * turn_im_ + im * turn_re_;
  }

  // The point nearest to (re, im) into (a_re, a_im); NaN for a sample with
  // NaN in it. BPSK and QPSK decide by signs, other PSK by angle, QAM by
  // the nearest level on each axis.
  void nearest(double re, double im, double& a_re, double& a_im) const noexcept {
    if (std::isnan(re) || std::isnan(im)) {
      a_re = a_im = std::numeric_limits<double>::quiet_NaN();
    } else if (family_ == kQamFamily) {
      a_re = table_[constellation::nearest_level(re, size_, half_inverse_, middle_)];
      a_im = table_[constellation::nearest_level(im, size_, half_inverse_, middle_)];
    } else {
      const int p = psk_position(re, im);
      a_re = table_[2 * p];
      a_im = table_[2 * p + 1];
    }
  }

  // E|a|^4 / E|a|^2 over the points: the modulus the constant-modulus
  // algorithm drives |y|^2 to (1 for PSK).
  double dispersion() const noexcept { return dispersion_; }

 private:
  // The position of the PSK point nearest to (re, im).
  int psk_position(double re, double im) const noexcept;

  static constexpr int kMostPskPoints = 64;
  static constexpr int kMostLevels = 32;

  int family_ = kNoFamily;
  int size_ = 0;         // M for PSK, L levels for QAM
  double phase_ = 0.0;   // PSK: the first point's angle
  double turn_re_ = 1.0, turn_im_ = 0.0;  // BPSK, QPSK: the turn to signs
  double half_inverse_ = 0.0, middle_ = 0.0;  // QAM: nearest_level()'s
  double dispersion_ = 1.0;
  // PSK: the points by position (re, im); QAM: the levels.
  double table_[2 * kMostPskPoints] = {};
};

}  // namespace core
}  // namespace tolmaven

#endif
