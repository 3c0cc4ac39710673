// upfirdn's sizes, worked out once per call for every build of the kernels.
#ifndef TOLMAVEN_CORE_LENGTHS_H
#define TOLMAVEN_CORE_LENGTHS_H

#include <cstddef>

namespace tolmaven {
namespace core {

// upfirdn's sizes as std::ptrdiff_t: up and down as given where the result
// depends on them, else cut down to values that give the same result, so
// that every index computed fits (k * down stays below (n - 1) * up + m).
// ok is false where upfirdn_length() (kernels.h) refuses the sizes.
struct UpfirdnRate {
  bool ok;
  std::ptrdiff_t up;
  std::ptrdiff_t down;
  std::ptrdiff_t length;

  // For whole up_value and down_value of at least 1.
  UpfirdnRate(std::size_t n, std::size_t m, double up_value, double down_value);
};

}  // namespace core
}  // namespace tolmaven

#endif
