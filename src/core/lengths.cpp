#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/lengths.h"

#include <algorithm>
#include <cmath>

#include "core/kernels.h"

namespace tolmaven {
namespace core {

std::size_t upfirdn_length(std::size_t n, std::size_t m, std::size_t up,
                           std::size_t down) noexcept {
  const std::size_t too_long = std::size_t(-1);
  const std::size_t most = std::size_t(1) << 62;
  if (up == 0 || down == 0 || m > most) return too_long;
  if (n == 0) return 0;
  if (n > 1 && up > (most - m) / (n - 1)) return too_long;
  const std::size_t span = (n - 1) * up + m;
  const std::size_t length = span / down + (span % down != 0);
  return length > kMaxLength ? too_long : length;
}

UpfirdnRate::UpfirdnRate(std::size_t n, std::size_t m, double up_value,
                         double down_value)
    : ok(true), up(1), down(1), length(0) {
  if (n == 0) return;
  ok = upfirdn_length(n, m, whole_factor(up_value), whole_factor(down_value)) !=
       std::size_t(-1);
  if (!ok) return;
  // With one sample only the j = k * down meet it, whatever up is above m.
  const double samples = static_cast<double>(n) - 1;
  const double span = n == 1 ? static_cast<double>(m)
                             : samples * up_value + static_cast<double>(m);
  up = static_cast<std::ptrdiff_t>(
      n == 1 ? std::min(up_value, std::max(1.0, span)) : up_value);
  // With down >= span only output 0 exists.
  down = static_cast<std::ptrdiff_t>(std::min(down_value, std::max(1.0, span)));
  const std::ptrdiff_t total =
      static_cast<std::ptrdiff_t>(n - 1) * up + static_cast<std::ptrdiff_t>(m);
  length = total / down + (total % down != 0);
}

}  // namespace core
}  // namespace tolmaven
