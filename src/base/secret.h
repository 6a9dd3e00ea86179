#pragma once

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/bytes.h"

namespace kov {

/// Zeroes memory in a way that the optimiser cannot remove.
void wipe_memory(void* memory, size_t size) noexcept;

/// Zeroes memory like `wipe_memory`, with stores that go past the caches: for tables of many megabytes that nothing
/// reads soon, the memory then needn't be read in before it is written, which saves about a third of the time.
void wipe_memory_uncached(void* memory, size_t size) noexcept;

/// Zeroes the elements of a string, vector, array or span, and leaves its length.
template <class Range>
void wipe(Range&& range) noexcept {
    wipe_memory(std::data(range), std::size(range) * sizeof(*std::data(range)));
}

/// Compares without revealing where two strings differ. Their lengths are not hidden.
bool constant_time_equal(ByteView a, ByteView b);

/// Zeroes every block that it frees, the ones a growing vector leaves behind included.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, size_t count) noexcept {
        wipe_memory(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) = default;
};

template <class T>
using SecretVector = std::vector<T, WipingAllocator<T>>;
using SecretBytes = SecretVector<uint8_t>;

/// A key or seed of N bytes: all zero at first, and again when it dies. It converts to ByteView and ByteSpan.
template <size_t N>
class Secret {
public:
    Secret() = default;
    /// Panics unless there are exactly N bytes.
    explicit Secret(ByteView bytes) {
        ensure(bytes.size() == N, "secret has the wrong length");
        copy_bytes(bytes_, bytes);
    }
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    ~Secret() { wipe(bytes_); }

    uint8_t* data() { return bytes_.data(); }
    const uint8_t* data() const { return bytes_.data(); }
    static constexpr size_t size() { return N; }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + N; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + N; }

    /// For interfaces that name the length in their type. Do not keep a copy.
    ByteArray<N>& array() { return bytes_; }
    const ByteArray<N>& array() const { return bytes_; }

    friend bool operator==(const Secret& a, const Secret& b) { return constant_time_equal(a.bytes_, b.bytes_); }

private:
    ByteArray<N> bytes_{};
};

/// A password or seed phrase. It cannot be formatted; reveal() marks each place where it is used.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) { append(text); }

    std::string_view reveal() const { return text_of(bytes_); }
    ByteView bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    void append(std::string_view text) { kov::append(bytes_, bytes_of(text)); }

    friend bool operator==(const SecretText& a, const SecretText& b) { return constant_time_equal(a.bytes_, b.bytes_); }

private:
    SecretBytes bytes_;
};

/// A plain struct or array of secret working values, zeroed when it dies.
template <class T>
    requires std::is_trivially_copyable_v<T>
struct Wiped : T {
    ~Wiped() { wipe_memory(static_cast<T*>(this), sizeof(T)); }
};

}  // namespace kov
