#pragma once

#include <compare>
#include <functional>

#include "base/bytes.h"

namespace kov {

/// A public 32-byte value with a type of its own, so that two kinds of digest cannot be mixed up:
/// `using BlockId = Id<struct BlockIdTag>;`. It converts to a ByteView, and is all zero by default.
template <class Tag>
struct Id {
    Bytes32 bytes{};

    const uint8_t* data() const { return bytes.data(); }
    static constexpr size_t size() { return sizeof(Bytes32); }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    bool is_zero() const { return bytes == Bytes32{}; }

    friend bool operator==(const Id&, const Id&) = default;
    friend std::strong_ordering operator<=>(const Id&, const Id&) = default;
};

/// The hash for tables keyed by bytes. It is salted per process, so a peer cannot choose keys that collide.
struct TableHash {
    size_t operator()(ByteView key) const noexcept;
};

}  // namespace kov

template <class Tag>
struct std::hash<kov::Id<Tag>> : kov::TableHash {};
