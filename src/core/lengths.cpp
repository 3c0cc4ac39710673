#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/lengths.h"

#include <algorithm>
#include <cmath>

#include "core/kernels.h"

namespace tolmaven {
namespace core {

UpfirdnRate::UpfirdnRate(std::size_t n, std::size_t m, double up_value,
                         double down_value)
    : ok(true), up(1), down(1), length(0) {
  if (n == 0) return;
  // With one sample only the j = k * down meet it, whatever up is above m.
  const double samples = static_cast<double>(n) - 1;
  const double span = n == 1 ? static_cast<double>(m)
                             : samples * up_value + static_cast<double>(m);
  ok = span <= 0x1p62 &&
       std::ceil(span / down_value) <= static_cast<double>(kMaxLength);
  if (!ok) return;
  up = static_cast<std::ptrdiff_t>(
      n == 1 ? std::min(up_value, std::max(1.0, span)) : up_value);
  // With down >= span only output 0 exists.
  down = static_cast<std::ptrdiff_t>(std::min(down_value, std::max(1.0, span)));
  const std::ptrdiff_t total =
      static_cast<std::ptrdiff_t>(n - 1) * up + static_cast<std::ptrdiff_t>(m);
  length = total / down + (total % down != 0);
}

std::size_t upfirdn_length(std::size_t n, std::size_t m, double up,
                           double down) noexcept {
  const UpfirdnRate rate(n, m, up, down);
  return rate.ok ? static_cast<std::size_t>(rate.length) : std::size_t(-1);
}

}  // namespace core
}  // namespace tolmaven
