#pragma once

#include <cstddef>
#include <memory>

namespace kov::platform {

/// Megabytes of zeroed, page-aligned memory straight from the operating system, in huge pages where it has them:
/// touching those for the first time is some forty times cheaper. The memory is not wiped when it is given back.
class PageBuffer {
public:
    PageBuffer() = default;
    /// Throws std::bad_alloc like any other allocation.
    explicit PageBuffer(size_t size);

    void* data() const { return pages_.get(); }
    size_t size() const { return pages_ ? pages_.get_deleter().size : 0; }

private:
    struct Release {
        size_t size;
        void operator()(void* pages) const noexcept;
    };

    std::unique_ptr<void, Release> pages_{nullptr, Release{0}};
};

}  // namespace kov::platform
