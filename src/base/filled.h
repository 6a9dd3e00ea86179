#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace kov {

/// A byte array, or an Id, whose bytes are all the same: a fixed value for a demonstration or a fixture.
template <class T = Bytes32>
constexpr T filled_with(uint8_t byte) {
    ByteArray<sizeof(T)> bytes;
    bytes.fill(byte);
    return T{bytes};
}

}  // namespace kov
