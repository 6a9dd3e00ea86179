#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/panic.h"

namespace kov {

static_assert(std::endian::native == std::endian::little);

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;
using ByteSpan = std::span<uint8_t>;
template <size_t N>
using ByteArray = std::array<uint8_t, N>;
using Bytes32 = ByteArray<32>;

inline ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// The same bytes as characters, unchecked: see base/utf8.h for bytes from outside.
inline std::string_view text_of(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes to_bytes(ByteView bytes) {
    return {bytes.begin(), bytes.end()};
}

/// Panics unless there are exactly N bytes.
template <size_t N>
ByteArray<N> to_array(ByteView bytes) {
    ensure(bytes.size() == N, "byte string has the wrong length");
    ByteArray<N> array;
    std::memcpy(array.data(), bytes.data(), N);
    return array;
}

/// Copies `from` to the start of `to`. Panics when it does not fit.
inline void copy_bytes(ByteSpan to, ByteView from) {
    ensure(from.size() <= to.size(), "byte string does not fit");
    if (!from.empty()) std::memmove(to.data(), from.data(), from.size());
}

/// Appends each of the parts to a vector of bytes, plain or secret.
template <class Vector, class... Parts>
void append(Vector& out, const Parts&... parts) {
    const auto add = [&out](ByteView part) {
        out.resize(out.size() + part.size());
        copy_bytes(ByteSpan(out).last(part.size()), part);
    };
    (add(parts), ...);
}

template <class Vector = Bytes, class... Parts>
Vector concat(const Parts&... parts) {
    Vector out;
    out.reserve((ByteView(parts).size() + ...));
    append(out, parts...);
    return out;
}

/// These three return early, so they are for public bytes: see base/secret.h.
inline bool bytes_equal(ByteView a, ByteView b) {
    return text_of(a) == text_of(b);
}
inline bool starts_with(ByteView bytes, ByteView prefix) {
    return text_of(bytes).starts_with(text_of(prefix));
}
inline bool all_zero(ByteView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t byte) { return byte == 0; });
}

template <std::unsigned_integral T>
constexpr ByteArray<sizeof(T)> le_bytes(T value) {
    return std::bit_cast<ByteArray<sizeof(T)>>(value);
}

template <std::unsigned_integral T>
constexpr ByteArray<sizeof(T)> be_bytes(T value) {
    return le_bytes(std::byteswap(value));
}

/// The number at the start of the bytes. Panics when there are too few.
template <std::unsigned_integral T>
T load_le(ByteView bytes) {
    ensure(bytes.size() >= sizeof(T), "too few bytes for a number");
    T value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

template <std::unsigned_integral T>
T load_be(ByteView bytes) {
    return std::byteswap(load_le<T>(bytes));
}

/// Takes fields off the front of untrusted bytes. A field that is not all there gives nothing and takes nothing.
class ByteReader {
public:
    explicit ByteReader(ByteView bytes) : rest_(bytes) {}

    ByteView rest() const { return rest_; }
    bool at_end() const { return rest_.empty(); }

    std::optional<ByteView> take(uint64_t count) {
        if (count > rest_.size()) return std::nullopt;
        const ByteView field = rest_.first(count);
        rest_ = rest_.subspan(count);
        return field;
    }

    template <size_t N>
    std::optional<ByteArray<N>> take_array() {
        const auto field = take(N);
        return field ? std::optional(to_array<N>(*field)) : std::nullopt;
    }

    template <std::unsigned_integral T>
    std::optional<T> take_le() {
        const auto field = take(sizeof(T));
        return field ? std::optional(load_le<T>(*field)) : std::nullopt;
    }

private:
    ByteView rest_;
};

}  // namespace kov
