#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/lengths.h"

#include <algorithm>
#include <cmath>

#include "core/kernels.h"

namespace tolmaven {
namespace core {

namespace {

constexpr std::size_t kTooLong = std::size_t(-1);

// (n - 1) * up + m for n of at least 1, or kTooLong where it does not fit
// in 63 bits.
std::size_t span_of(std::size_t n, std::size_t m, std::size_t up) {
  const std::size_t most = std::size_t(-1) >> 1;
  if (m > most || (n > 1 && up > (most - m) / (n - 1))) return kTooLong;
  return (n - 1) * up + m;
}

}  // namespace

std::size_t upfirdn_count(std::size_t n, std::size_t m, std::size_t up,
                          std::size_t down) noexcept {
  if (up == 0 || down == 0) return kTooLong;
  if (n == 0) return 0;
  const std::size_t span = span_of(n, m, up);
  if (span == kTooLong) return kTooLong;
  return span / down + (span % down != 0);
}

std::size_t upfirdn_length(std::size_t n, std::size_t m, std::size_t up,
                           std::size_t down) noexcept {
  const std::size_t most = std::size_t(1) << 62;
  if (m > most) return kTooLong;
  const std::size_t count = upfirdn_count(n, m, up, down);
  if (count == kTooLong || count > kMaxLength) return kTooLong;
  return n > 1 && span_of(n, m, up) > most ? kTooLong : count;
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
