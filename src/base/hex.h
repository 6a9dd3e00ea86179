#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace kov {

/// Lowercase hex. Like the readers below, it takes the same time whatever the digits are.
std::string to_hex(ByteView bytes);

/// Fills `out` from hex digits of either case. False unless the text is exactly two digits per byte.
[[nodiscard]] bool decode_hex(std::string_view text, ByteSpan out);

std::optional<Bytes> from_hex(std::string_view text);

/// Why a text is not hex, in words for the user; empty when it is.
std::string hex_fault(std::string_view text);

template <size_t N>
std::optional<ByteArray<N>> array_from_hex(std::string_view text) {
    ByteArray<N> array;
    return decode_hex(text, array) ? std::optional(array) : std::nullopt;
}

}  // namespace kov
