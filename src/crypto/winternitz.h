#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

/// What the one-time signatures of XMSS^MT and of SLH-DSA have in common: hash chains of 16 places, and a digest
/// spelt as a place on each chain.
namespace kov::crypto {

/// Steps from a chain's secret start to its public end.
constexpr uint8_t WINTERNITZ_STEPS = 15;

/// The nibbles of the digest, high one first, then three of checksum. Raising a nibble lowers the checksum, so nobody
/// can turn a signature into another by walking its chains forward.
template <size_t SIZE>
constexpr std::array<uint8_t, 2 * SIZE + 3> winternitz_digits(const ByteArray<SIZE>& digest) {
    std::array<uint8_t, 2 * SIZE + 3> digits{};
    unsigned checksum = 0;
    for (size_t i = 0; i < 2 * SIZE; ++i) {
        digits[i] = (i % 2 == 0 ? digest[i / 2] >> 4 : digest[i / 2]) & 15;
        checksum += unsigned{WINTERNITZ_STEPS} - digits[i];
    }
    for (size_t i = 0; i < 3; ++i) digits[2 * SIZE + i] = (checksum >> (8 - 4 * i)) & 15;
    return digits;
}

/// The last place of every chain.
template <size_t CHAINS>
constexpr std::array<uint8_t, CHAINS> winternitz_ends() {
    std::array<uint8_t, CHAINS> ends{};
    ends.fill(WINTERNITZ_STEPS);
    return ends;
}

}  // namespace kov::crypto
