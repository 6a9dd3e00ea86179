#pragma once

#include <cstdint>

/// For the small functions of the innermost loops. Besides the speed, a function that is always inlined leaves no
/// out-of-line copy in a kernel's object file which the linker could hand to a processor without those instructions.
#define KOV_FIELD_INLINE [[gnu::always_inline]] inline

namespace kov::proof {

/// p = 2^64 - 2^32 + 1.
inline constexpr std::uint64_t FIELD_ORDER = 0xffffffff00000001;

/// 2^32 - 1, which is 2^64 modulo p: what a carry out of a word is worth.
inline constexpr std::uint64_t FIELD_EPSILON = 0xffffffff;

/// Arithmetic modulo p, written once for single words and for vectors of them. Every result is below p, and no step
/// branches on a value.
///
/// `Ops` gives the type `Word` and the steps that differ between the two: `splat(constant)`, `mul_wide(a, b, high)`,
/// and `add_if_less(x, y, a, b)` and `sub_if_less(x, y, a, b)`, which add y to x, or take it away, where a < b.
template <class Ops>
struct Modular {
    using Word = typename Ops::Word;

    /// Needs a < p and b <= p.
    KOV_FIELD_INLINE static constexpr Word sub(Word a, Word b) {
        return Ops::sub_if_less(a - b, Ops::splat(FIELD_EPSILON), a, b);
    }

    /// Needs a + b < 2p and b <= p. As a - (p - b), one comparison covers both a carry and a sum of p or more.
    KOV_FIELD_INLINE static constexpr Word add(Word a, Word b) { return sub(a, FIELD_ORDER - b); }

    /// low + 2^64 * (the lower half of `middle`).
    KOV_FIELD_INLINE static constexpr Word reduce96(Word low, Word middle) {
        return add(low, Ops::mul_low_halves(middle, Ops::splat(FIELD_EPSILON)));
    }

    /// low + 2^64 * high. The top 32 bits are taken away, since 2^96 is -1.
    KOV_FIELD_INLINE static constexpr Word reduce128(Word low, Word high) {
        const Word top = high >> 32;
        return reduce96(Ops::sub_if_less(low - top, Ops::splat(FIELD_EPSILON), low, top), high);
    }

    /// low + 2^32 * high, for a `high` below 2^63.
    KOV_FIELD_INLINE static constexpr Word join_halves(Word low, Word high) {
        const Word sum = low + (high << 32);
        return reduce96(sum, Ops::add_if_less(high >> 32, Ops::splat(1), sum, low));
    }

    KOV_FIELD_INLINE static constexpr Word mul(Word a, Word b) {
        Word high{};
        const Word low = Ops::mul_wide(a, b, high);
        return reduce128(low, high);
    }
};

__extension__ using Uint128 = unsigned __int128;

/// The steps of `Modular` on one 64-bit word.
struct ScalarOps {
    using Word = std::uint64_t;

    KOV_FIELD_INLINE static constexpr Word splat(std::uint64_t constant) { return constant; }
    KOV_FIELD_INLINE static constexpr Word add_if_less(Word x, Word y, Word a, Word b) {
        return x + (y & (0 - Word{a < b}));
    }
    KOV_FIELD_INLINE static constexpr Word sub_if_less(Word x, Word y, Word a, Word b) {
        return x - (y & (0 - Word{a < b}));
    }
    KOV_FIELD_INLINE static constexpr Word mul_low_halves(Word a, Word b) {
        return (a & FIELD_EPSILON) * (b & FIELD_EPSILON);
    }
    KOV_FIELD_INLINE static constexpr Word mul_wide(Word a, Word b, Word& high) {
        const Uint128 product = Uint128{a} * b;
        high = static_cast<Word>(product >> 64);
        return static_cast<Word>(product);
    }
};

}  // namespace kov::proof
