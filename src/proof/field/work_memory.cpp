#include "proof/field/work_memory.h"

#include <array>
#include <memory>
#include <mutex>

#include "base/parallel.h"
#include "base/secret.h"

namespace kov::proof {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

/// From here on, one huge page is cheaper than the faults of as many small ones.
constexpr std::size_t MIN_PAGED_SIZE = std::size_t{96} << 10;

constexpr std::size_t BYTES_PER_WIPE = std::size_t{512} << 10;

/// A few single huge pages that were wiped, and so are as good as new. A proof asks for some twenty in turn, and while
/// the system maps and clears one, the other cores have nothing to do.
class SparePages {
public:
    static SparePages& of_process() {
        // Never destroyed: tables that live as long as the process give their pages back during its exit.
        static SparePages* const instance = std::make_unique<SparePages>().release();
        return *instance;
    }

    platform::PageBuffer take() {
        const std::lock_guard lock(mutex_);
        return count_ == 0 ? platform::PageBuffer(HUGE_PAGE) : std::move(pages_[--count_]);
    }

    /// Leaves the page with the caller when there are enough.
    void offer(platform::PageBuffer& wiped) {
        const std::lock_guard lock(mutex_);
        if (count_ < pages_.size()) pages_[count_++] = std::move(wiped);
    }

private:
    std::mutex mutex_;
    std::array<platform::PageBuffer, 8> pages_;
    std::size_t count_ = 0;
};

}  // namespace

WorkMemory::WorkMemory(std::size_t size) : size_(size) {
    if (size < MIN_PAGED_SIZE) {
        // Aligned by hand: the heap does not reuse a freed aligned block for the next, so each would touch new pages.
        std::size_t room = size + ALIGNMENT - 1;
        small_.resize(room);
        data_ = small_.data();
        std::align(ALIGNMENT, size, data_, room);
        return;
    }
    pages_ = size <= HUGE_PAGE ? SparePages::of_process().take() : platform::PageBuffer(size);
    data_ = pages_.data();
    // Threads that meet on an untouched page would each have the system clear one for them, all but one in vain.
    parallel_chunks(size, HUGE_PAGE, [&](std::size_t begin, std::size_t) { as<volatile char>()[begin] = 0; });
}

WorkMemory::~WorkMemory() {
    if (size_ == 0) return;
    parallel_chunks(size_, BYTES_PER_WIPE,
                    [&](std::size_t begin, std::size_t end) { wipe_memory(as<char>() + begin, end - begin); });
    if (pages_.size() == HUGE_PAGE) SparePages::of_process().offer(pages_);
}

void WorkMemory::swap(WorkMemory& other) noexcept {
    std::swap(small_, other.small_);
    std::swap(pages_, other.pages_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
}

}  // namespace kov::proof
