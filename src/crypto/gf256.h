#pragma once

#include <cstdint>

namespace kov::crypto {

/// Arithmetic in GF(2^8) modulo `MODULUS`, without tables or branches, so the operands may be secret. Addition is XOR.
template <unsigned MODULUS>
struct Gf256 {
    static constexpr uint8_t mul(uint8_t a, uint8_t b) {
        uint8_t product = 0;
#pragma GCC unroll 8
        for (int bit = 0; bit < 8; ++bit) {
            product = static_cast<uint8_t>(doubled(product) ^ (top_bit_mask(b) & a));
            b = static_cast<uint8_t>(b + b);
        }
        return product;
    }

    /// a^254: the inverse of a non-zero element, and zero for zero.
    static constexpr uint8_t inverse(uint8_t a) {
        uint8_t result = 1;
#pragma GCC unroll 7
        for (int bit = 1; bit < 8; ++bit) {
            a = mul(a, a);
            result = mul(result, a);
        }
        return result;
    }

private:
    static constexpr uint8_t top_bit_mask(uint8_t a) { return static_cast<uint8_t>(static_cast<int8_t>(a) >> 7); }

    static constexpr uint8_t doubled(uint8_t a) { return static_cast<uint8_t>((a + a) ^ (top_bit_mask(a) & MODULUS)); }
};

}  // namespace kov::crypto
