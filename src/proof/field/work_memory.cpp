#include "proof/field/work_memory.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "base/arithmetic.h"
#include "base/parallel.h"
#include "base/secret.h"

namespace kov::proof {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

/// From here on, one huge page is cheaper than the faults of as many small ones.
constexpr std::size_t MIN_PAGED_SIZE = std::size_t{96} << 10;

constexpr std::size_t BYTES_PER_WIPE = std::size_t{512} << 10;

/// What a buffer for `size` bytes holds, so that any request of as many huge pages fits it on every system.
std::size_t whole_huge_pages(std::size_t size) {
    return div_ceil(size, HUGE_PAGE) * HUGE_PAGE;
}

/// Wiped buffers, which are as good as new. Proofs ask for the same sizes each time: taking them from here saves the
/// system clearing and mapping some 200 MB per proof, and a core waiting on each big block while the others idle.
/// It holds no more than a proof uses at its peak.
class Shelf {
public:
    static Shelf& of_process() {
        // Never destroyed: tables that live as long as the process give their pages back during its exit.
        static Shelf* const instance = std::make_unique<Shelf>().release();
        return *instance;
    }

    /// A wiped buffer with room for `size` bytes, or none.
    std::optional<platform::PageBuffer> take(std::size_t size) {
        const std::lock_guard lock(mutex_);
        const auto fits =
            std::ranges::find_if(buffers_, [&](const auto& buffer) { return buffer.size() == whole_huge_pages(size); });
        if (fits == buffers_.end()) return std::nullopt;
        platform::PageBuffer taken = std::move(*fits);
        buffers_.erase(fits);
        held_ -= taken.size();
        return taken;
    }

    /// Keeps a buffer that its last user wiped, and gives the oldest back to the system when the shelf is full.
    void offer(platform::PageBuffer& wiped) {
        if (wiped.size() > CAPACITY) return;
        const std::lock_guard lock(mutex_);
        while (held_ + wiped.size() > CAPACITY) {
            held_ -= buffers_.front().size();
            buffers_.erase(buffers_.begin());
        }
        held_ += wiped.size();
        buffers_.push_back(std::move(wiped));
    }

private:
    static constexpr std::size_t CAPACITY = std::size_t{256} << 20;

    std::mutex mutex_;
    std::vector<platform::PageBuffer> buffers_;
    std::size_t held_ = 0;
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
    if (auto wiped = Shelf::of_process().take(size)) {
        pages_ = std::move(*wiped);
        data_ = pages_.data();
        return;
    }
    pages_ = platform::PageBuffer(whole_huge_pages(size));
    data_ = pages_.data();
    // Threads that meet on an untouched page would each have the system clear one for them, all but one in vain.
    parallel_chunks(size, HUGE_PAGE, [&](std::size_t begin, std::size_t) { as<volatile char>()[begin] = 0; });
}

WorkMemory::~WorkMemory() {
    if (size_ == 0) return;
    parallel_chunks(size_, BYTES_PER_WIPE,
                    [&](std::size_t begin, std::size_t end) { wipe_memory_uncached(as<char>() + begin, end - begin); });
    if (pages_.size() != 0) Shelf::of_process().offer(pages_);
}

void WorkMemory::swap(WorkMemory& other) noexcept {
    std::swap(small_, other.small_);
    std::swap(pages_, other.pages_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
}

}  // namespace kov::proof
