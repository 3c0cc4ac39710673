// The first index at which a condition holds, searched from an estimate:
// where an index is worked out in floating point and then made exact
// against the integer arithmetic that defines it.
#ifndef TOLMAVEN_CORE_INDEX_SEARCH_H
#define TOLMAVEN_CORE_INDEX_SEARCH_H

namespace tolmaven {
namespace core {

// The least i >= 0 at which past(i) holds, for a `past` that is false
// below some i and true from it on, searched from the estimate `guess`,
// so that an estimate off by rounding costs a step or two.
template <typename Index, typename Predicate>
Index first_where(double guess, Predicate past) {
  Index i = guess > 0 ? static_cast<Index>(guess) : 0;
  while (!past(i)) ++i;
  while (i > 0 && past(i - 1)) --i;
  return i;
}

}  // namespace core
}  // namespace tolmaven

#endif
