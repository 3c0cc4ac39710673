// Huge-page advice on large results (see page_advice.h).
#include "strict_fp.h"  // first: the floating-point rules for all that follows

#include "core/page_advice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tolmaven {
namespace core {

#if defined(__linux__) && defined(MADV_HUGEPAGE)

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  if (bytes < kHugePageAdviceBytes) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

#else

void advise_huge_pages(void*, std::size_t) noexcept {}

#endif

}  // namespace core
}  // namespace tolmaven
