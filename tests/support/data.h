#pragma once

#include <string_view>

#include "base/hex.h"
#include "platform/path.h"

namespace kov::test {

/// A pinned file below tests/data.
inline Path data_path(std::string_view name) {
    return Path(KOV_TEST_DATA) / name;
}

inline Bytes unhex(std::string_view text) {
    return from_hex(text).value();
}

/// 0, 1, 2 and so on, starting again after 250 so that no block repeats the one before it.
inline Bytes counting_bytes(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

}  // namespace kov::test
