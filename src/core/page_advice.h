// Advice to the operating system on the memory of large results.
// Standard C++ with one system call where the system offers it; allocates
// nothing, safe from any thread.
#ifndef TOLMAVEN_CORE_PAGE_ADVICE_H
#define TOLMAVEN_CORE_PAGE_ADVICE_H

#include <cstddef>

namespace tolmaven {
namespace core {

// Results from this size on are worth the advice: they span whole huge
// pages (2 MB on x86-64 and aarch64 Linux) besides their ragged ends.
constexpr std::size_t kHugePageAdviceBytes = std::size_t(4) << 20;

// Asks that the bytes at data be backed by huge pages, before anything
// writes them: a fresh result of many megabytes otherwise costs a page
// fault per 4 KB page, which can take longer than computing it. Only the
// whole huge pages inside the range are advised, so no byte outside it is
// touched; values, ownership and freeing are unchanged. Linux's
// madvise(MADV_HUGEPAGE), a no-op elsewhere and below
// kHugePageAdviceBytes; a refusal by the system is ignored, since the
// memory is as usable as before.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
