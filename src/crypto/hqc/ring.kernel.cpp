#include "crypto/hqc/ring_kernels.h"
#include "hash/lanes.h"

namespace kov::crypto::hqc::KOV_ISA {
namespace {

using namespace hash::KOV_ISA;

/// 128 coefficients.
using Limb = __m128i;

#ifdef __PCLMUL__

/// The product of the low words.
KOV_INLINE Limb word_product(Limb a, Limb b) {
    return _mm_clmulepi64_si128(a, b, 0);
}

#else

/// The product of the low words, from integer products. Taking only every fifth bit of each factor leaves four spare
/// bits for the carries of each column, where they are masked away.
Limb word_product(Limb a, Limb b) {
    constexpr unsigned SPACING = 5;
    constexpr uint64_t SPACED_BITS = 0x1084'2108'4210'8421;
    constexpr __uint128_t WIDE_SPACED_BITS = __uint128_t{SPACED_BITS} << 65 | SPACED_BITS;
    __uint128_t product = 0;
#pragma GCC unroll 5
    for (unsigned column = 0; column < SPACING; ++column) {
        __uint128_t sum = 0;
#pragma GCC unroll 5
        for (unsigned i = 0; i < SPACING; ++i) {
            const unsigned j = (column + SPACING - i) % SPACING;
            sum ^= __uint128_t{static_cast<uint64_t>(a[0]) & SPACED_BITS << i} *
                   (static_cast<uint64_t>(b[0]) & SPACED_BITS << j);
        }
        product |= sum & WIDE_SPACED_BITS << column;
    }
    return reinterpret_cast<Limb>(product);
}

#endif

KOV_INLINE void multiply_limb(Limb a, Limb b, Limb* out) {
    const Limb a_high = _mm_unpackhi_epi64(a, a);
    const Limb b_high = _mm_unpackhi_epi64(b, b);
    const Limb low = word_product(a, b);
    const Limb high = word_product(a_high, b_high);
    const Limb middle = xor3(word_product(a ^ a_high, b ^ b_high), low, high);
    out[0] = low ^ _mm_slli_si128(middle, 8);
    out[1] = high ^ _mm_srli_si128(middle, 8);
}

/// N limbs times N limbs into 2N, by Karatsuba's method: in halves while N is even, then in thirds.
template <size_t N>
KOV_INLINE void multiply(const Limb* a, const Limb* b, Limb* out);

/// (a[i] + a[j]) · (b[i] + b[j]), for parts i and j of N limbs each.
template <size_t N>
KOV_INLINE void multiply_sums(const Limb* a, const Limb* b, size_t i, size_t j, Limb* out) {
    Limb a_sum[N];
    Limb b_sum[N];
    for (size_t k = 0; k < N; ++k) {
        a_sum[k] = a[i * N + k] ^ a[j * N + k];
        b_sum[k] = b[i * N + k] ^ b[j * N + k];
    }
    multiply<N>(a_sum, b_sum, out);
}

template <size_t PART>
[[gnu::noinline]] void multiply_halves(const Limb* a, const Limb* b, Limb* __restrict out) {
    Limb mixed[2 * PART];
    multiply<PART>(a, b, out);
    multiply<PART>(a + PART, b + PART, out + 2 * PART);
    multiply_sums<PART>(a, b, 0, 1, mixed);
    for (size_t k = 0; k < PART; ++k) {
        const Limb overlap = out[PART + k] ^ out[2 * PART + k];
        out[PART + k] = overlap ^ out[k] ^ mixed[k];
        out[2 * PART + k] = overlap ^ out[3 * PART + k] ^ mixed[PART + k];
    }
}

template <size_t PART>
void multiply_thirds(const Limb* a, const Limb* b, Limb* __restrict out) {
    Limb mixed_01[2 * PART];
    Limb mixed_02[2 * PART];
    Limb mixed_12[2 * PART];
    multiply<PART>(a, b, out);
    multiply<PART>(a + PART, b + PART, out + 2 * PART);
    multiply<PART>(a + 2 * PART, b + 2 * PART, out + 4 * PART);
    multiply_sums<PART>(a, b, 0, 1, mixed_01);
    multiply_sums<PART>(a, b, 0, 2, mixed_02);
    multiply_sums<PART>(a, b, 1, 2, mixed_12);
    for (size_t k = 0; k < PART; ++k) {
        const Limb lower_overlap = out[PART + k] ^ out[2 * PART + k];
        const Limb upper_overlap = out[3 * PART + k] ^ out[4 * PART + k];
        const Limb lower = lower_overlap ^ out[k];
        const Limb upper = upper_overlap ^ out[5 * PART + k];
        out[PART + k] = lower ^ mixed_01[k];
        out[2 * PART + k] = lower ^ upper_overlap ^ mixed_01[PART + k] ^ mixed_02[k];
        out[3 * PART + k] = upper ^ lower_overlap ^ mixed_02[PART + k] ^ mixed_12[k];
        out[4 * PART + k] = upper ^ mixed_12[PART + k];
    }
}

template <size_t N>
KOV_INLINE void multiply(const Limb* a, const Limb* b, Limb* out) {
    if constexpr (N == 1) {
        multiply_limb(*a, *b, out);
    } else if constexpr (N % 2 == 0) {
        multiply_halves<N / 2>(a, b, out);
    } else {
        static_assert(N % 3 == 0);
        multiply_thirds<N / 3>(a, b, out);
    }
}

void carryless_product(const uint64_t* a, const uint64_t* b, uint64_t* product) {
    multiply<PADDED_WORDS / 2>(reinterpret_cast<const Limb*>(a), reinterpret_cast<const Limb*>(b),
                               reinterpret_cast<Limb*>(product));
}

/// Offers every position to every word, so that no address depends on a position.
void set_positions(const uint32_t* positions, size_t count, uint64_t* words) {
    constexpr size_t VECTORS_PER_PASS = 8;
    constexpr size_t PASS_BYTES = VECTORS_PER_PASS * VECTOR_BYTES;
    static_assert(sizeof(RingElement) % PASS_BYTES == 0);

    U32Lanes first_indexes{};
    for (uint32_t lane = 0; lane < U32_LANES; ++lane) first_indexes[lane] = lane;
    for (size_t offset = 0; offset < sizeof(RingElement); offset += PASS_BYTES) {
        U32Lanes bits[VECTORS_PER_PASS] = {};
        for (size_t i = 0; i < count; ++i) {
            const U32Lanes distance = positions[i] / 32 - first_indexes;
            const U32Lanes bit = U32Lanes{} + (1U << positions[i] % 32);
            for (uint32_t v = 0; v < VECTORS_PER_PASS; ++v) {
                bits[v] |= bit & reinterpret_cast<U32Lanes>(distance == static_cast<uint32_t>(v * U32_LANES));
            }
        }
        __builtin_memcpy(reinterpret_cast<uint8_t*>(words) + offset, bits, sizeof bits);
        first_indexes += static_cast<uint32_t>(VECTORS_PER_PASS * U32_LANES);
    }
}

}  // namespace

const RingKernels RING_KERNELS = {carryless_product, set_positions};

}  // namespace kov::crypto::hqc::KOV_ISA
