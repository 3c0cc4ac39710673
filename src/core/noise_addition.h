// A signal plus scaled standard normal draws: the noise of add_noise().
// Standard C++ only; allocates nothing, safe from any thread.
#ifndef TOLMAVEN_NOISE_ADDITION_H
#define TOLMAVEN_NOISE_ADDITION_H

#include <cstddef>

namespace tolmaven {
namespace noise {

// out = x + sd * z for n real samples; for n complex samples (x and out
// interleaved re, im) the real parts take z[0 ... n - 1] and the
// imaginary parts z[n ... 2n - 1]. out may be x.
void add_scaled(const double* x, std::size_t n, bool is_complex,
                const double* z, double sd, double* out);

}  // namespace noise
}  // namespace tolmaven

#endif
