// Advice on the memory of large results (see page_advice.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/page_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tolmaven {
namespace core {

#if defined(__linux__) && (defined(MADV_HUGEPAGE) || defined(MADV_POPULATE_WRITE))

namespace {

// madvise() on the whole units of `unit` bytes (a power of two) inside
// the bytes at begin.
void advise_inside(std::uintptr_t begin, std::size_t bytes, std::uintptr_t unit, int advice) {
  const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
  const std::uintptr_t last = (begin + bytes) & ~(unit - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void advise_result_pages(void* data, std::size_t bytes) noexcept {
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
#if defined(MADV_HUGEPAGE)
  if (bytes >= kHugePageAdviceBytes) {
    advise_inside(begin, bytes, std::uintptr_t(2) << 20, MADV_HUGEPAGE);
  }
#endif
#if defined(MADV_POPULATE_WRITE)
  static const long page = sysconf(_SC_PAGESIZE);
  if (bytes >= kPopulateBytes && bytes < kHugePageAdviceBytes && page > 0) {
    advise_inside(begin, bytes, static_cast<std::uintptr_t>(page), MADV_POPULATE_WRITE);
  }
#endif
}

#else

void advise_result_pages(void*, std::size_t) noexcept {}

#endif

}  // namespace core
}  // namespace tolmaven
