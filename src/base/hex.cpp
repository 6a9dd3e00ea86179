#include "base/hex.h"

#include <fmt/core.h>
#include <sodium.h>

#include "base/utf8.h"

namespace kov {

std::string to_hex(ByteView bytes) {
    std::string text(2 * bytes.size(), '\0');
    if (!bytes.empty()) sodium_bin2hex(text.data(), text.size() + 1, bytes.data(), bytes.size());
    return text;
}

bool decode_hex(std::string_view text, ByteSpan out) {
    if (text.size() != 2 * out.size()) return false;
    return out.empty() ||
           sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, nullptr, nullptr) == 0;
}

std::optional<Bytes> from_hex(std::string_view text) {
    Bytes bytes(text.size() / 2);
    if (!decode_hex(text, bytes)) return std::nullopt;
    return bytes;
}

std::string hex_fault(std::string_view text) {
    if (text.size() % 2 != 0) return "Odd number of digits";
    const size_t position = text.find_first_not_of("0123456789abcdefABCDEF");
    if (position == std::string_view::npos) return {};
    return fmt::format("Invalid character '{}' at position {}", printable(text.substr(position, 1)), position);
}

}  // namespace kov
