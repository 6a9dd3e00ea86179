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
/// `mul_low_halves(a, b)`, `count_if_less(count, a, b)`, and `sub_wrapping_at_p(a, b)`, which is a - b, plus p if a <
/// b. It may give `add_as_difference(a, b)`, a faster sub_wrapping_at_p(a, p - b), and a faster `reduce128`.
template <class Ops>
struct Modular {
    using Word = typename Ops::Word;

    /// Needs a < p and b <= p.
    KOV_FIELD_INLINE static constexpr Word sub(Word a, Word b) { return Ops::sub_wrapping_at_p(a, b); }

    /// Needs a + b < 2p and b <= p. As a - (p - b), one comparison covers both a carry and a sum of p or more.
    KOV_FIELD_INLINE static constexpr Word add(Word a, Word b) {
        if constexpr (requires { Ops::add_as_difference(a, b); }) {
            return Ops::add_as_difference(a, b);
        } else {
            return sub(a, FIELD_ORDER - b);
        }
    }

    /// low + 2^64 * (the lower half of `middle`).
    KOV_FIELD_INLINE static constexpr Word reduce96(Word low, Word middle) {
        return add(low, Ops::mul_low_halves(middle, Ops::splat(FIELD_EPSILON)));
    }

    /// low + 2^64 * high. The top 32 bits are taken away, since 2^96 is -1.
    KOV_FIELD_INLINE static constexpr Word reduce128(Word low, Word high) {
        if constexpr (requires { Ops::reduce128(low, high); }) {
            return Ops::reduce128(low, high);
        } else {
            return reduce96(Ops::sub_wrapping_at_p(low, high >> 32), high);
        }
    }

    /// low + 2^32 * high, for a `high` below 2^63.
    KOV_FIELD_INLINE static constexpr Word join_halves(Word low, Word high) {
        const Word sum = low + (high << 32);
        return reduce96(sum, Ops::count_if_less(high >> 32, sum, low));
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
    KOV_FIELD_INLINE static constexpr Word count_if_less(Word count, Word a, Word b) { return count + Word{a < b}; }

    /// Compilers turn the plain form into a branch or into twice the instructions. Here a 32-bit subtraction with
    /// borrow makes 2^32 - 1 or 0 of the borrow at once.
    KOV_FIELD_INLINE static constexpr Word sub_wrapping_at_p(Word a, Word b) {
        if (__builtin_is_constant_evaluated() || (__builtin_constant_p(a) && __builtin_constant_p(b))) {
            return a < b ? a - b + FIELD_ORDER : a - b;
        }
        Word epsilon_or_zero = 0;
        __asm__("subq %2, %0\n\tsbbl %k1, %k1" : "+r"(a), "+r"(epsilon_or_zero) : "r"(b) : "cc");
        return a - epsilon_or_zero;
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
