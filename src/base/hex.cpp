#include "base/hex.h"

#include <sodium.h>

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

}  // namespace kov
