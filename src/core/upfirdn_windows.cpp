#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/upfirdn_windows.h"

#include <algorithm>
#include <numeric>

#include "core/kernels.h"

namespace tolmaven {
namespace core {

UpfirdnGrid::UpfirdnGrid(std::size_t m, std::size_t up, std::size_t down)
    : m(m), up(up), down(down), align(down / std::gcd(up, down)),
      phases(up / std::gcd(up, down)) {}

std::size_t window_start(const UpfirdnGrid& g, std::size_t k, std::size_t n) {
  const std::size_t kd = k * g.down;
  const std::size_t lowest = kd + 1 > g.m ? (kd + 1 - g.m + g.up - 1) / g.up : 0;
  const std::size_t needed = std::min(std::min(lowest, kd / g.up), n);
  return needed / g.align * g.align;
}

UpfirdnWindow window_of(const UpfirdnGrid& g, std::size_t first, std::size_t count,
                        std::size_t n) {
  const std::size_t start = window_start(g, first, n);
  std::size_t size = 0;
  if (count > 0 && n > 0) {
    const std::size_t last = std::min(n - 1, (first + count - 1) * g.down / g.up);
    size = last >= start ? last - start + 1 : 0;
  }
  return UpfirdnWindow{start, size, window_shift(g, start)};
}

// With up >= m the bound k * down < n * up is the length itself; below
// it, n * up < (n - 1) * up + m fits.
std::size_t ready_outputs(const UpfirdnGrid& g, std::size_t n) {
  const std::size_t length = upfirdn_length(n, g.m, g.up, g.down);
  if (length == std::size_t(-1) || g.up >= g.m) return length;
  const std::size_t span = n * g.up;
  return span / g.down + (span % g.down != 0);
}

}  // namespace core
}  // namespace tolmaven
