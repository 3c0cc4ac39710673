// The second-order loop that the synchronisers share: a detector's error
// e_k drives a proportional-plus-integral filter,
//   integral += K2 e_k,   correction = K1 e_k + integral,
// whose output steers an accumulator (the symbol clock or the carrier's
// phase) once per symbol. Standard C++ only.
#ifndef TOLMAVEN_CORE_LOOP_FILTER_H
#define TOLMAVEN_CORE_LOOP_FILTER_H

namespace tolmaven {
namespace core {

struct LoopGains {
  double proportional;  // K1
  double integral;      // K2
};

// The gains for a loop noise bandwidth B_n T (one-sided, per update) and
// a damping factor zeta, for a detector whose mean error is detector_gain
// times the offset it measures, near lock, and an accumulator that moves
// by the correction itself. The analog loop of natural frequency w_n has
// B_n = (w_n / 2) (zeta + 1 / (4 zeta)), so w_n T = 2 theta with
//   theta = B_n T / (zeta + 1 / (4 zeta));
// its proportional-plus-integral filter mapped to discrete time by the
// bilinear transform gives, with D = 1 + 2 zeta theta + theta^2,
//   K1 = 4 zeta theta / (D Kd),   K2 = 4 theta^2 / (D Kd).
// The loop's measured noise bandwidth approaches B_n T as it gets small.
inline LoopGains loop_gains(double bandwidth, double damping,
                            double detector_gain) {
  const double theta = bandwidth / (damping + 0.25 / damping);
  const double d = 1.0 + 2.0 * damping * theta + theta * theta;
  return {4.0 * damping * theta / (d * detector_gain),
          4.0 * theta * theta / (d * detector_gain)};
}

}  // namespace core
}  // namespace tolmaven

#endif
