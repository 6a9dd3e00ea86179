#include "platform/page_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "base/arithmetic.h"

namespace kov::platform {
namespace {

constexpr size_t HUGE_PAGE_BYTES = 2 << 20;

size_t whole_huge_pages(size_t size) {
    return div_ceil(size, HUGE_PAGE_BYTES) * HUGE_PAGE_BYTES;
}

}  // namespace

PageBuffer::PageBuffer(size_t size) {
    if (size == 0) return;
    // The kernel uses huge pages only for aligned ranges, so map one too many and trim both ends.
    const size_t kept = whole_huge_pages(size);
    void* const mapped =
        ::mmap(nullptr, kept + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const size_t lead = -reinterpret_cast<uintptr_t>(mapped) % HUGE_PAGE_BYTES;
    char* const pages = static_cast<char*>(mapped) + lead;
    if (lead != 0) ::munmap(mapped, lead);
    ::munmap(pages + kept, HUGE_PAGE_BYTES - lead);
    ::madvise(pages, kept, MADV_HUGEPAGE);
    pages_ = {pages, Release{size}};
}

void PageBuffer::Release::operator()(void* pages) const noexcept {
    ::munmap(pages, whole_huge_pages(size));
}

}  // namespace kov::platform
