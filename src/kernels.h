// The kernels on caller-owned buffers: the one implementation of each, which
// the Rcpp functions, the .Call routines and the registered routines all
// call. They allocate nothing, call no R API and throw nothing, so they are
// safe from any thread. Lengths are element counts.
#ifndef TOLMAVEN_KERNELS_H
#define TOLMAVEN_KERNELS_H

#include <cstddef>

namespace tolmaven {
namespace kernel {

// Whether the pulse kernels accept a roll-off and a symbol period: alpha
// not below 0 nor above 1, T not at most 0. Ordered comparisons are false
// for NaN, so NaN passes.
inline bool pulse_accepted(double alpha, double T) {
  return !(alpha < 0.0) && !(alpha > 1.0) && !(T <= 0.0);
}

// The pulses at the n times t, into out; false, with nothing written, when
// pulse_accepted() refuses the parameters.
bool rcosine(const double* t, std::size_t n, double alpha, double T,
             double* out) noexcept;
bool sqrtrcosine(const double* t, std::size_t n, double alpha, double T,
                 double* out) noexcept;

// The pulses themselves: as above away from the singular times, bit for
// bit, and near them an exact rearrangement of the formula without its
// cancellation, within a few units of 1e-16 of the true value.
bool accurate_rcosine(const double* t, std::size_t n, double alpha, double T,
                      double* out) noexcept;
bool accurate_sqrtrcosine(const double* t, std::size_t n, double alpha,
                          double T, double* out) noexcept;

void sinc(const double* x, std::size_t n, double* out) noexcept;

// Elements first .. first + count - 1 of the full convolution of x (n
// elements) and h (m elements), into out[0 .. count - 1].
void conv(const double* x, std::size_t n, const double* h, std::size_t m,
          std::size_t first, std::size_t count, double* out) noexcept;

}  // namespace kernel
}  // namespace tolmaven

#endif
