// Noise addition (see noise_addition.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/noise_addition.h"

namespace tolmaven {
namespace noise {

void add_scaled(const double* x, std::size_t n, bool is_complex,
                const double* z, double sd, double* out) {
  if (!is_complex) {
    for (std::size_t i = 0; i < n; ++i) out[i] = x[i] + sd * z[i];
    return;
  }
  const double* z_im = z + n;
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = x[2 * i] + sd * z[i];
    out[2 * i + 1] = x[2 * i + 1] + sd * z_im[i];
  }
}

}  // namespace noise
}  // namespace tolmaven
