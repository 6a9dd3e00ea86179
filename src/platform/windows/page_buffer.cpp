#include "platform/page_buffer.h"

#include <windows.h>

#include <new>

namespace kov::platform {

// Large pages need a privilege that ordinary users lack.
PageBuffer::PageBuffer(size_t size) {
    if (size == 0) return;
    pages_ = {VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), Release{size}};
    if (!pages_) throw std::bad_alloc();
}

void PageBuffer::Release::operator()(void* pages) const noexcept {
    VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace kov::platform
