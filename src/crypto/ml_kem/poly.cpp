#include "crypto/ml_kem/poly.h"

#include <bit>

namespace kov::crypto::ml_kem {
namespace {

constexpr size_t HALF = DEGREE / 2;
constexpr unsigned NTT_LAYERS = 7;
constexpr int ROOT_OF_UNITY = 17;
constexpr int INVERSE_OF_128 = 3303;
constexpr int MONTGOMERY_RADIX = (1 << 16) % Q;
constexpr int16_t Q_INVERSE_MOD_2_16 = -3327;

constexpr int16_t low_product(int16_t a, int16_t b) {
    return static_cast<int16_t>(a * b);
}

constexpr int16_t high_product(int16_t a, int16_t b) {
    return static_cast<int16_t>((a * b) >> 16);
}

/// a·b / 2^16 modulo Q, within ±Q whenever one factor is.
constexpr int16_t montgomery_mul(int16_t a, int16_t b) {
    const int16_t multiple = low_product(low_product(a, b), Q_INVERSE_MOD_2_16);
    return static_cast<int16_t>(high_product(a, b) - high_product(multiple, Q));
}

/// The factor with which `montgomery_mul` multiplies by `value`.
constexpr int16_t to_montgomery(int value) {
    return static_cast<int16_t>(value * MONTGOMERY_RADIX % Q);
}

/// Any value brought into 0..Q, both ends included.
constexpr int16_t barrett_reduce(int16_t a) {
    constexpr int16_t RECIPROCAL = ((1 << 26) + Q / 2) / Q;
    const auto quotient = static_cast<int16_t>(high_product(a, RECIPROCAL) >> 10);
    return static_cast<int16_t>(a - quotient * Q);
}

constexpr int root_power(size_t exponent) {
    int power = 1;
    for (size_t i = 0; i < exponent; ++i) power = power * ROOT_OF_UNITY % Q;
    return power;
}

constexpr size_t reverse_7_bits(size_t value) {
    size_t reversed = 0;
    for (unsigned bit = 0; bit < NTT_LAYERS; ++bit) reversed = (reversed << 1) | ((value >> bit) & 1);
    return reversed;
}

using FactorRow = std::array<int16_t, HALF>;
using Twiddles = std::array<FactorRow, NTT_LAYERS>;

// The transforms have constant geometry: every layer pairs places i and i + 128 and interleaves the results. That
// rotates the bits of an index by one, so the standard's block number is in the low bits of i, and seven layers leave
// the even coefficients in the first half and the odd ones in the second.
constexpr Twiddles make_twiddles(bool inverse) {
    Twiddles twiddles{};
    for (unsigned layer = 0; layer < NTT_LAYERS; ++layer) {
        const size_t blocks = size_t{1} << layer;
        for (size_t block = 0; block < blocks; ++block) {
            const size_t zeta = inverse ? 2 * blocks - 1 - block : blocks + block;
            const int16_t factor = to_montgomery(root_power(reverse_7_bits(zeta)));
            for (size_t i = block; i < HALF; i += blocks) twiddles[layer][i] = factor;
        }
    }
    return twiddles;
}

constexpr Twiddles FORWARD_TWIDDLES = make_twiddles(false);
constexpr Twiddles INVERSE_TWIDDLES = make_twiddles(true);

/// Residue i is taken modulo X² - RESIDUE_ROOTS[i].
constexpr FactorRow RESIDUE_ROOTS = [] {
    FactorRow roots{};
    for (size_t i = 0; i < HALF; ++i) roots[i] = to_montgomery(root_power(2 * reverse_7_bits(i) + 1));
    return roots;
}();

/// Applies `coefficient_at` to every index.
template <class Function>
Poly generate(Function coefficient_at) {
    Poly poly;
    for (size_t i = 0; i < DEGREE; ++i) poly[i] = static_cast<int16_t>(coefficient_at(i));
    return poly;
}

}  // namespace

NttPoly split_residues(const Poly& standard_order) {
    NttPoly poly;
    for (size_t i = 0; i < HALF; ++i) {
        poly.even[i] = standard_order[2 * i];
        poly.odd[i] = standard_order[2 * i + 1];
    }
    return poly;
}

Poly join_residues(const NttPoly& poly) {
    Poly standard_order;
    for (size_t i = 0; i < HALF; ++i) {
        standard_order[2 * i] = poly.even[i];
        standard_order[2 * i + 1] = poly.odd[i];
    }
    return standard_order;
}

NttPoly ntt(const Poly& poly) {
    // Each layer adds less than Q in size, and 8·Q fits 16 bits: one reduction at the end is enough.
    Poly current = poly;
    for (const FactorRow& twiddles : FORWARD_TWIDDLES) {
        Poly next;
        for (size_t i = 0; i < HALF; ++i) {
            const int16_t product = montgomery_mul(current[i + HALF], twiddles[i]);
            next[2 * i] = static_cast<int16_t>(current[i] + product);
            next[2 * i + 1] = static_cast<int16_t>(current[i] - product);
        }
        current = next;
    }
    return std::bit_cast<NttPoly>(generate([&](size_t i) { return barrett_reduce(current[i]); }));
}

Poly inverse_ntt(const NttPoly& poly) {
    auto current = std::bit_cast<Poly>(poly);
    for (unsigned layer = NTT_LAYERS; layer-- > 0;) {
        Poly next;
        for (size_t i = 0; i < HALF; ++i) {
            const int16_t a = current[2 * i];
            const int16_t b = current[2 * i + 1];
            next[i] = barrett_reduce(static_cast<int16_t>(a + b));
            next[i + HALF] = montgomery_mul(static_cast<int16_t>(b - a), INVERSE_TWIDDLES[layer][i]);
        }
        current = next;
    }
    constexpr int16_t SCALE = to_montgomery(INVERSE_OF_128);
    return generate([&](size_t i) { return montgomery_mul(current[i], SCALE); });
}

NttPoly dot(const NttVector& a, const NttVector& b) {
    constexpr int16_t UNDO_MONTGOMERY = to_montgomery(MONTGOMERY_RADIX);
    NttPoly sum;
    for (size_t i = 0; i < HALF; ++i) {
        int16_t constant = 0;
        int16_t linear = 0;
        int16_t quadratic = 0;
        for (size_t k = 0; k < RANK; ++k) {
            constant = static_cast<int16_t>(constant + montgomery_mul(a[k].even[i], b[k].even[i]));
            linear = static_cast<int16_t>(linear + montgomery_mul(a[k].even[i], b[k].odd[i]) +
                                          montgomery_mul(a[k].odd[i], b[k].even[i]));
            quadratic = static_cast<int16_t>(quadratic + montgomery_mul(a[k].odd[i], b[k].odd[i]));
        }
        constant = static_cast<int16_t>(constant + montgomery_mul(quadratic, RESIDUE_ROOTS[i]));
        sum.even[i] = montgomery_mul(constant, UNDO_MONTGOMERY);
        sum.odd[i] = montgomery_mul(linear, UNDO_MONTGOMERY);
    }
    return sum;
}

Poly add(const Poly& a, const Poly& b) {
    return generate([&](size_t i) { return a[i] + b[i]; });
}

Poly subtract(const Poly& a, const Poly& b) {
    return generate([&](size_t i) { return a[i] - b[i]; });
}

Poly canonical(const Poly& poly) {
    return generate([&](size_t i) {
        const auto lowered = static_cast<int16_t>(barrett_reduce(poly[i]) - Q);
        return lowered + ((lowered >> 15) & Q);
    });
}

Poly compress(const Poly& poly, unsigned bits) {
    // A divide instruction takes a time that depends on its operands. This product equals a / Q for every a < 2^22.
    constexpr uint64_t RECIPROCAL = 2'580'335;
    constexpr unsigned RECIPROCAL_SHIFT = 33;
    const Poly reduced = canonical(poly);
    return generate([&](size_t i) {
        const uint32_t scaled = (static_cast<uint32_t>(reduced[i]) << bits) + Q / 2;
        return ((scaled * RECIPROCAL) >> RECIPROCAL_SHIFT) & ((1U << bits) - 1);
    });
}

Poly decompress(const Poly& poly, unsigned bits) {
    return generate([&](size_t i) { return (poly[i] * Q + (1 << (bits - 1))) >> bits; });
}

Poly noise_from_bytes(std::span<const uint8_t, NOISE_BYTES> bytes) {
    Poly poly;
    for (size_t i = 0; i < NOISE_BYTES; ++i) {
        const int pair_sums = (bytes[i] & 0x55) + ((bytes[i] >> 1) & 0x55);
        poly[2 * i] = static_cast<int16_t>((pair_sums & 3) - ((pair_sums >> 2) & 3));
        poly[2 * i + 1] = static_cast<int16_t>(((pair_sums >> 4) & 3) - (pair_sums >> 6));
    }
    return poly;
}

}  // namespace kov::crypto::ml_kem
