#include "proof/field/work_memory.h"

#include "base/arithmetic.h"
#include "base/parallel.h"
#include "base/secret.h"

namespace kov::proof {
namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

/// From here on, one huge page is cheaper than the faults of as many small ones.
constexpr std::size_t MIN_PAGED_SIZE = std::size_t{96} << 10;

constexpr std::size_t BYTES_PER_WIPE = std::size_t{512} << 10;

}  // namespace

WorkMemory::WorkMemory(std::size_t size) : size_(size) {
    if (size < MIN_PAGED_SIZE) {
        lines_.resize(div_ceil(size, ALIGNMENT));
        data_ = lines_.data();
        return;
    }
    pages_ = platform::PageBuffer(size);
    data_ = pages_.data();
    // Threads that meet on an untouched page would each have the system clear one for them, all but one in vain.
    parallel_chunks(size, HUGE_PAGE, [&](std::size_t begin, std::size_t) { as<volatile char>()[begin] = 0; });
}

WorkMemory::~WorkMemory() {
    if (size_ == 0) return;
    parallel_chunks(size_, BYTES_PER_WIPE,
                    [&](std::size_t begin, std::size_t end) { wipe_memory(as<char>() + begin, end - begin); });
}

void WorkMemory::swap(WorkMemory& other) noexcept {
    std::swap(lines_, other.lines_);
    std::swap(pages_, other.pages_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
}

}  // namespace kov::proof
