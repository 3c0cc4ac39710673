#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/symbol_slicer.h"

#include <cmath>

namespace tolmaven {
namespace core {
namespace {

constexpr double kPi = 3.141592653589793;

// Positions as labels, for decide_psk(): the label of position p is p.
struct Positions {
  int at[64];
  constexpr Positions() : at() {
    for (int p = 0; p < 64; ++p) at[p] = p;
  }
};
constexpr Positions kPositions;

bool is_power_of_two_between(int v, int least, int most) {
  return v >= least && v <= most && (v & (v - 1)) == 0;
}

}  // namespace

Slicer::Slicer(int family, int M, double phase) noexcept {
  if (family == kPskFamily && is_power_of_two_between(M, 2, kMostPskPoints) &&
      std::isfinite(phase)) {
    family_ = kPskFamily;
    size_ = M;
    phase_ = phase;
    for (int p = 0; p < M; ++p) {
      const double angle = phase + 2.0 * kPi * p / M;
      table_[2 * p] = std::cos(angle);
      table_[2 * p + 1] = std::sin(angle);
    }
    // BPSK's points turned onto +-1, QPSK's onto the diagonals, where the
    // signs of the parts decide.
    const double turn = M == 4 ? phase - kPi / 4 : phase;
    turn_re_ = std::cos(turn);
    turn_im_ = -std::sin(turn);
    dispersion_ = 1.0;
    return;
  }
  const int L = static_cast<int>(std::lround(std::sqrt(static_cast<double>(M))));
  if (family == kQamFamily && L * L == M && is_power_of_two_between(L, 2, kMostLevels)) {
    family_ = kQamFamily;
    size_ = L;
    const double d = std::sqrt(3.0 / (2.0 * (M - 1)));
    half_inverse_ = 0.5 / d;
    middle_ = (L - 1) * 0.5;
    double second = 0.0, fourth = 0.0;
    for (int i = 0; i < L; ++i) {
      const double level = (2 * i - L + 1) * d;
      table_[i] = level;
      second += level * level / L;
      fourth += level * level * level * level / L;
    }
    // |a|^2 = I^2 + Q^2 with I and Q independent and alike.
    dispersion_ = (2.0 * fourth + 2.0 * second * second) / (2.0 * second);
  }
}

int Slicer::psk_position(double re, double im) const noexcept {
  if (size_ > 4) {
    const double sample[2] = {re, im};
    int position;
    constellation::decide_psk(sample, 1, true, size_, phase_, kPositions.at, &position);
    return position;
  }
  double u, v;
  turn_to_signs(re, im, u, v);
  if (size_ == 2) return u < 0.0;
  return v < 0.0 ? (u < 0.0 ? 2 : 3) : (u < 0.0 ? 1 : 0);
}

}  // namespace core
}  // namespace tolmaven
