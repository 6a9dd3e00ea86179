#pragma once

// For *.kernel.cpp files only: everything here is compiled for, and lives in the namespace of, one instruction set.

#ifndef KOV_ISA
#error "packed fields are for *.kernel.cpp files"
#endif

#include <cstddef>
#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "proof/field/goldilocks.h"

namespace kov::proof::KOV_ISA {

#if defined(__AVX2__)

/// The steps of `Modular` on a vector of words.
struct VectorOps {
#if defined(__AVX512F__)
    using Word = std::uint64_t __attribute__((vector_size(64)));

    KOV_FIELD_INLINE static Word count_if_less(Word count, Word a, Word b) { return add_if_less(count, 1, a, b); }
    /// The masked subtraction keeps the compiler from rewriting a - (p - b) into one instruction more.
    KOV_FIELD_INLINE static Word sub_wrapping_at_p(Word a, Word b) {
        return add_if_less(word(_mm512_maskz_sub_epi64(0xff, raw(a), raw(b))), FIELD_ORDER, a, b);
    }
    KOV_FIELD_INLINE static Word add_if_less(Word x, std::uint64_t y, Word a, Word b) {
        return word(_mm512_mask_add_epi64(raw(x), _mm512_cmplt_epu64_mask(raw(a), raw(b)), raw(x), raw(splat(y))));
    }
    KOV_FIELD_INLINE static Word mul_low_halves(Word a, Word b) {
        return word(_mm512_maskz_mul_epu32(0xff, raw(a), raw(b)));
    }
    /// The lower half of `low` under the lower half of `high`.
    KOV_FIELD_INLINE static Word merge_low_halves(Word low, Word high) {
        return word(_mm512_mask_shuffle_epi32(raw(low), 0xaaaa, raw(high), _MM_PERM_CCAA));
    }
    KOV_FIELD_INLINE static __m512i raw(Word x) { return reinterpret_cast<__m512i>(x); }
    KOV_FIELD_INLINE static Word word(__m512i x) { return reinterpret_cast<Word>(x); }
#else
    using Word = std::uint64_t __attribute__((vector_size(32)));

    KOV_FIELD_INLINE static Word count_if_less(Word count, Word a, Word b) { return count - ones_if_less(a, b); }
    KOV_FIELD_INLINE static Word sub_wrapping_at_p(Word a, Word b) {
        return a - b + (ones_if_less(a, b) & FIELD_ORDER);
    }
    /// AVX2 compares only signed words, so an unsigned comparison moves both sides by 2^63 first.
    static constexpr std::uint64_t SIGN = std::uint64_t{1} << 63;
    KOV_FIELD_INLINE static Word ones_if_less_moved(Word moved_a, Word moved_b) {
        using Signed = std::int64_t __attribute__((vector_size(32)));
        return reinterpret_cast<Word>(reinterpret_cast<Signed>(moved_a) < reinterpret_cast<Signed>(moved_b));
    }
    KOV_FIELD_INLINE static Word ones_if_less(Word a, Word b) { return ones_if_less_moved(a ^ SIGN, b ^ SIGN); }
    /// Hides how a word was made. Else the compiler rewrites a difference with it, which is one instruction, into two.
    KOV_FIELD_INLINE static Word opaque(Word word) {
        __asm__("" : "+x"(word));
        return word;
    }
    /// a + b for a moved by 2^63, as a - (p - b). Moved, p - b is one subtraction from a constant, which the compiler
    /// does not see by itself; and two words moved alike have the difference of the unmoved.
    KOV_FIELD_INLINE static Word add_to_moved(Word moved_a, Word b) {
        const Word moved_p_minus_b = opaque((FIELD_ORDER ^ SIGN) - b);
        return moved_a - moved_p_minus_b + (ones_if_less_moved(moved_a, moved_p_minus_b) & FIELD_ORDER);
    }
    KOV_FIELD_INLINE static Word add_as_difference(Word a, Word b) { return add_to_moved(a ^ SIGN, b); }
    /// Modular's reduce128 with its two steps fused: the first leaves its result moved by 2^63, as the second's
    /// comparison needs it. The top half of `high`, worth -1 each, is below 2^32, so the first subtraction wraps
    /// exactly when the moved word grows.
    KOV_FIELD_INLINE static Word reduce128(Word low, Word high) {
        const Word moved_low = low ^ SIGN;
        const Word moved_difference = moved_low - (high >> 32);
        const Word moved_first = moved_difference + (ones_if_less_moved(moved_low, moved_difference) & FIELD_ORDER);
        // The lower half of `high` is worth 2^32 - 1 each.
        return add_to_moved(moved_first, mul_low_halves(high, splat(FIELD_EPSILON)));
    }
    KOV_FIELD_INLINE static Word mul_low_halves(Word a, Word b) { return word(_mm256_mul_epu32(raw(a), raw(b))); }
    KOV_FIELD_INLINE static Word merge_low_halves(Word low, Word high) {
        return word(_mm256_blend_epi32(raw(low), raw(high << 32), 0xaa));
    }
    KOV_FIELD_INLINE static __m256i raw(Word x) { return reinterpret_cast<__m256i>(x); }
    KOV_FIELD_INLINE static Word word(__m256i x) { return reinterpret_cast<Word>(x); }
#endif

    KOV_FIELD_INLINE static Word splat(std::uint64_t constant) { return Word{} + constant; }

    /// Four products of halves. A product plus a half still fits into a word, so no sum here carries.
    KOV_FIELD_INLINE static Word mul_wide(Word a, Word b, Word& high) {
        const Word lowest = mul_low_halves(a, b);
        const Word first_middle = mul_low_halves(a >> 32, b) + (lowest >> 32);
        const Word second_middle = mul_low_halves(a, b >> 32) + (first_middle & FIELD_EPSILON);
        high = mul_low_halves(a >> 32, b >> 32) + (first_middle >> 32) + (second_middle >> 32);
        return merge_low_halves(lowest, second_middle);
    }
};

#else

/// Two lanes of SSE2 would be slower than the processor's 64-bit multiplier.
using VectorOps = ScalarOps;

#endif

/// WIDTH field elements that are computed on together: 8 with AVX-512, 4 with AVX2, else 1. Every lane is below p.
class PackedField {
    using Math = Modular<VectorOps>;

public:
    using Word = VectorOps::Word;

    static constexpr std::size_t WIDTH = sizeof(Word) / sizeof(Fp);

    PackedField() = default;

    /// The element in every lane. Implicit, so that a formula that is generic over the field can use base constants.
    KOV_FIELD_INLINE PackedField(Fp element)  // NOLINT(google-explicit-constructor)
        : value_(VectorOps::splat(element.value())) {}

    /// WIDTH neighbouring elements, at any alignment.
    KOV_FIELD_INLINE static PackedField load(const Fp* source) {
        PackedField packed;
        __builtin_memcpy(&packed.value_, source, sizeof(Word));
        return packed;
    }
    KOV_FIELD_INLINE void store(Fp* target) const {
        __builtin_memcpy(static_cast<void*>(target), &value_, sizeof(Word));
    }

    /// The caller knows that every lane is below p.
    KOV_FIELD_INLINE static PackedField from_canonical(Word word) {
        PackedField packed;
        packed.value_ = word;
        return packed;
    }

    /// low + 2^32 * high, for a `high` below 2^63.
    KOV_FIELD_INLINE static PackedField from_halves(Word low, Word high) {
        return from_canonical(Math::join_halves(low, high));
    }

    KOV_FIELD_INLINE Word value() const { return value_; }

    KOV_FIELD_INLINE Fp lane(std::size_t index) const {
        Fp lanes[WIDTH];
        store(lanes);
        return lanes[index];
    }

    KOV_FIELD_INLINE friend PackedField operator+(PackedField a, PackedField b) {
        return from_canonical(Math::add(a.value_, b.value_));
    }
    KOV_FIELD_INLINE friend PackedField operator-(PackedField a, PackedField b) {
        return from_canonical(Math::sub(a.value_, b.value_));
    }
    KOV_FIELD_INLINE friend PackedField operator*(PackedField a, PackedField b) {
        return from_canonical(Math::mul(a.value_, b.value_));
    }
    KOV_FIELD_INLINE PackedField operator-() const { return PackedField() - *this; }
    KOV_FIELD_INLINE PackedField& operator+=(PackedField other) { return *this = *this + other; }
    KOV_FIELD_INLINE PackedField& operator-=(PackedField other) { return *this = *this - other; }
    KOV_FIELD_INLINE PackedField& operator*=(PackedField other) { return *this = *this * other; }

    /// The product with a factor below 2^31, in half the steps of a product.
    KOV_FIELD_INLINE PackedField times_small(std::uint32_t factor) const {
        const Word spread = VectorOps::splat(factor);
        return from_halves(VectorOps::mul_low_halves(value_, spread), VectorOps::mul_low_halves(value_ >> 32, spread));
    }

private:
    Word value_{};
};

}  // namespace kov::proof::KOV_ISA

namespace kov::proof {

template <>
class ProductSum<KOV_ISA::PackedField> {
    using Packed = KOV_ISA::PackedField;

#if defined(__AVX2__)
    using Ops = KOV_ISA::VectorOps;
    using Word = Ops::Word;

    /// A sum of words that loses no carry: the sum of the upper halves is exact, and with it the wrapped sum of the
    /// whole words gives that of the lower halves.
    struct WideSum {
        Word wrapped{};
        Word upper{};

        KOV_FIELD_INLINE void add(Word term) {
            wrapped += term;
            upper += term >> 32;
        }
        KOV_FIELD_INLINE Word lower() const { return wrapped - (upper << 32); }
    };

    WideSum low_;
    WideSum middle_;
    WideSum high_;

public:
    KOV_FIELD_INLINE void add(Packed a, Packed b) {
        low_.add(Ops::mul_low_halves(a.value(), b.value()));
        middle_.add(Ops::mul_low_halves(a.value() >> 32, b.value()));
        middle_.add(Ops::mul_low_halves(a.value(), b.value() >> 32));
        high_.add(Ops::mul_low_halves(a.value() >> 32, b.value() >> 32));
    }

    /// The sum has four digits to the base 2^32, of which 2^64 is 2^32 - 1 and 2^96 is -1.
    KOV_FIELD_INLINE Packed value() const {
        const Word digit_1 = low_.upper + middle_.lower();
        const Word digit_2 = middle_.upper + high_.lower();
        return Packed::from_halves(low_.lower(), digit_1 + digit_2) - Packed::from_canonical(digit_2 + high_.upper);
    }
#else
    ProductSum<Fp> sum_;

public:
    KOV_FIELD_INLINE void add(Packed a, Packed b) { sum_.add(a.lane(0), b.lane(0)); }
    KOV_FIELD_INLINE Packed value() const { return sum_.value(); }
#endif
};

}  // namespace kov::proof
