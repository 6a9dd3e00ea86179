#pragma once

#include <numeric>
#include <string>

#include "base/hex.h"
#include "crypto/sha256.h"

namespace kov::test {

/// first, first + 1 and so on, as `counting` in expected_values.py.
template <size_t N>
ByteArray<N> counting(uint8_t first) {
    ByteArray<N> bytes;
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

template <size_t N>
Secret<N> counting_secret(uint8_t first) {
    return Secret<N>(counting<N>(first));
}

inline std::string sha256_hex(ByteView bytes) {
    return to_hex(crypto::sha256(bytes));
}

}  // namespace kov::test
