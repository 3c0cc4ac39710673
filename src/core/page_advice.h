// Advice to the operating system on the memory of large results.
// Standard C++ with system calls where the system offers them; allocates
// nothing, safe from any thread.
#ifndef TOLMAVEN_CORE_PAGE_ADVICE_H
#define TOLMAVEN_CORE_PAGE_ADVICE_H

#include <cstddef>

namespace tolmaven {
namespace core {

// Results from this size on are worth huge pages: they span whole huge
// pages (2 MB on x86-64 and aarch64 Linux) besides their ragged ends.
constexpr std::size_t kHugePageAdviceBytes = std::size_t(4) << 20;

// Results from this size on (glibc's first threshold for mapping an
// allocation of its own) up to kHugePageAdviceBytes are mostly fresh
// mappings, whose pages the system maps in one call for all of them more
// cheaply than in one fault each. Larger ones keep their pages unmapped
// until the kernel writes them: a long call that is interrupted has then
// touched only the pages it got to, and one call does not map gigabytes
// before R can check for an interrupt.
constexpr std::size_t kPopulateBytes = std::size_t(128) << 10;

// Advice on the bytes at data, a result about to be written whole, given
// before anything writes them: a fresh result otherwise costs a page fault
// per 4 KB page, which can take longer than computing it. From
// kPopulateBytes to below kHugePageAdviceBytes, the whole pages inside the
// range are mapped for writing at once (Linux's madvise() with
// MADV_POPULATE_WRITE, Linux 5.14 on; pages already mapped keep their
// contents); from kHugePageAdviceBytes on, the whole huge pages inside it
// are asked to be huge (MADV_HUGEPAGE). No byte outside the range is
// touched; values, ownership and freeing are unchanged. A no-op elsewhere
// and below kPopulateBytes; a refusal by the system is ignored, since the
// memory is as usable as before.
void advise_result_pages(void* data, std::size_t bytes) noexcept;

}  // namespace core
}  // namespace tolmaven

#endif
