#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

/// The ring of ML-KEM: polynomials modulo X^256 + 1 with coefficients modulo 3329 (FIPS 203, section 4).
/// Everything here runs in constant time.
namespace kov::crypto::ml_kem {

constexpr size_t DEGREE = 256;
constexpr size_t RANK = 3;
constexpr int16_t Q = 3329;

/// Coefficients in their natural order. They are signed, and reduced only as far as each function says.
using Poly = std::array<int16_t, DEGREE>;

/// A polynomial in the NTT domain, as 128 residues `even[i] + odd[i]·X`. Keeping the halves apart lets the transforms
/// and products run as plain loops that the compiler vectorises.
struct NttPoly {
    alignas(16) std::array<int16_t, DEGREE / 2> even;
    alignas(16) std::array<int16_t, DEGREE / 2> odd;
};

using NttVector = std::array<NttPoly, RANK>;

/// Converts between the NTT domain's order in the standard and its order here.
NttPoly split_residues(const Poly& standard_order);
Poly join_residues(const NttPoly& poly);

/// Takes coefficients within ±Q; gives them within 0..Q.
NttPoly ntt(const Poly& poly);

/// Takes coefficients within ±Q; gives them within ±Q.
Poly inverse_ntt(const NttPoly& poly);

/// The inner product. Takes coefficients within ±Q; gives them within ±Q.
NttPoly dot(const NttVector& a, const NttVector& b);

/// Sums without reduction: a few terms within ±Q fit.
Poly add(const Poly& a, const Poly& b);
Poly subtract(const Poly& a, const Poly& b);

/// Brings any coefficients into 0..Q-1.
Poly canonical(const Poly& poly);

/// Rounds any coefficients to `bits` bits, at most 10, and back.
Poly compress(const Poly& poly, unsigned bits);
Poly decompress(const Poly& poly, unsigned bits);

/// The centred binomial distribution with eta = 2, from uniform bytes.
constexpr size_t NOISE_BYTES = DEGREE / 2;
Poly noise_from_bytes(std::span<const uint8_t, NOISE_BYTES> bytes);

constexpr size_t encoded_size(unsigned bits) {
    return DEGREE * bits / 8;
}

/// ByteEncode: packs coefficients below 2^BITS into the first `encoded_size(BITS)` bytes of `out`.
template <unsigned BITS>
void encode(const Poly& poly, std::span<uint8_t> out) {
    for (size_t group = 0; group < DEGREE / 8; ++group) {
        __uint128_t packed = 0;
        for (unsigned i = 0; i < 8; ++i) {
            packed |= __uint128_t{static_cast<uint16_t>(poly[8 * group + i])} << (BITS * i);
        }
        for (unsigned i = 0; i < BITS; ++i) out[BITS * group + i] = static_cast<uint8_t>(packed >> (8 * i));
    }
}

/// ByteDecode of the first `encoded_size(BITS)` bytes, without reduction modulo Q.
template <unsigned BITS>
Poly decode(std::span<const uint8_t> bytes) {
    Poly poly;
    for (size_t group = 0; group < DEGREE / 8; ++group) {
        __uint128_t packed = 0;
        for (unsigned i = 0; i < BITS; ++i) {
            packed |= __uint128_t{bytes[BITS * group + i]} << (8 * i);
        }
        for (unsigned i = 0; i < 8; ++i) {
            poly[8 * group + i] = static_cast<int16_t>((packed >> (BITS * i)) & ((1U << BITS) - 1));
        }
    }
    return poly;
}

}  // namespace kov::crypto::ml_kem
