#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/page_buffer.h"
#include "proof/field/modular.h"

namespace kov::proof {

/// Memory for the prover's tables: zeroed, aligned to a cache line, and wiped when it goes.
///
/// A proof touches some 130 MB once. Large blocks therefore come in huge pages, and all cores share the work of
/// touching and of wiping them.
class WorkMemory {
public:
    static constexpr std::size_t ALIGNMENT = 64;

    WorkMemory() = default;
    explicit WorkMemory(std::size_t size);
    WorkMemory(WorkMemory&& other) noexcept { swap(other); }
    WorkMemory& operator=(WorkMemory&& other) noexcept {
        WorkMemory(std::move(other)).swap(*this);
        return *this;
    }
    ~WorkMemory();

    /// For a T that is valid when all its bytes are zero.
    template <class T>
    KOV_FIELD_INLINE T* as() const {
        return static_cast<T*>(data_);
    }

private:
    void swap(WorkMemory& other) noexcept;

    /// One of these two holds the memory.
    std::vector<std::byte> small_;
    platform::PageBuffer pages_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kov::proof
