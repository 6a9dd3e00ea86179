#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "proof/field/modular.h"

namespace kov::proof {

/// An element of the prime field of order p = 2^64 - 2^32 + 1.
///
/// The stored word is always below p. Elements therefore compare, and are hashed and written, as they lie in memory.
/// Arithmetic takes the same time for every value.
class GoldilocksField {
    using Math = Modular<ScalarOps>;

public:
    using Word = std::uint64_t;

    /// The largest k for which there is a primitive 2^k-th root of unity.
    static constexpr std::size_t TWO_ADICITY = 32;

    constexpr GoldilocksField() = default;

    /// Takes any word: one of p or more stands for its value modulo p.
    KOV_FIELD_INLINE constexpr explicit GoldilocksField(std::uint64_t word) : value_(Math::add(word, 0)) {}

    /// The caller knows that `word` is below p.
    KOV_FIELD_INLINE static constexpr GoldilocksField from_canonical(std::uint64_t word) {
        GoldilocksField element;
        element.value_ = word;
        return element;
    }

    /// low + 2^32 * high, for a `high` below 2^63.
    KOV_FIELD_INLINE static constexpr GoldilocksField from_halves(Word low, Word high) {
        return from_canonical(Math::join_halves(low, high));
    }

    /// The canonical value, below p.
    KOV_FIELD_INLINE constexpr std::uint64_t value() const { return value_; }
    KOV_FIELD_INLINE constexpr bool is_zero() const { return value_ == 0; }

    KOV_FIELD_INLINE friend constexpr GoldilocksField operator+(GoldilocksField a, GoldilocksField b) {
        return from_canonical(Math::add(a.value_, b.value_));
    }
    KOV_FIELD_INLINE friend constexpr GoldilocksField operator-(GoldilocksField a, GoldilocksField b) {
        return from_canonical(Math::sub(a.value_, b.value_));
    }
    KOV_FIELD_INLINE friend constexpr GoldilocksField operator*(GoldilocksField a, GoldilocksField b) {
        return from_canonical(Math::mul(a.value_, b.value_));
    }
    KOV_FIELD_INLINE constexpr GoldilocksField operator-() const { return GoldilocksField() - *this; }
    KOV_FIELD_INLINE constexpr GoldilocksField& operator+=(GoldilocksField other) { return *this = *this + other; }
    KOV_FIELD_INLINE constexpr GoldilocksField& operator-=(GoldilocksField other) { return *this = *this - other; }
    KOV_FIELD_INLINE constexpr GoldilocksField& operator*=(GoldilocksField other) { return *this = *this * other; }

    friend constexpr bool operator==(GoldilocksField, GoldilocksField) = default;

private:
    std::uint64_t value_ = 0;
};

/// The field's name in formulas.
using Fp = GoldilocksField;

/// Generates the multiplicative group, and is the shift of every coset that polynomials are extended onto.
inline constexpr Fp COSET_SHIFT{7};

KOV_FIELD_INLINE constexpr Fp goldilocks_reduce128(Uint128 wide) {
    return Fp::from_canonical(
        Modular<ScalarOps>::reduce128(static_cast<std::uint64_t>(wide), static_cast<std::uint64_t>(wide >> 64)));
}

/// base^exponent in the base field or in the extension. The time depends on the exponent only.
template <class F>
constexpr F exp_u64(F base, std::uint64_t exponent) {
    F result = Fp(1);
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) result *= base;
        base *= base;
    }
    return result;
}

/// base^(2^squarings).
template <class F>
constexpr F exp_power_of_2(F base, std::size_t squarings) {
    for (std::size_t i = 0; i < squarings; ++i) base *= base;
    return base;
}

/// x^(p - 2) for a base element or a vector of them: the inverse, and zero for zero, without a branch.
template <class F>
F inverse_or_zero(F x) {
    // The exponent is 31 ones, a zero and 32 ones; ones_k is x^(2^k - 1).
    const F ones_2 = x * x * x;
    const F ones_3 = ones_2 * ones_2 * x;
    const F ones_6 = exp_power_of_2(ones_3, 3) * ones_3;
    const F ones_12 = exp_power_of_2(ones_6, 6) * ones_6;
    const F ones_24 = exp_power_of_2(ones_12, 12) * ones_12;
    const F ones_30 = exp_power_of_2(ones_24, 6) * ones_6;
    const F ones_31 = ones_30 * ones_30 * x;
    const F all_but_last_bit = exp_power_of_2(ones_31, 32) * ones_31;
    return all_but_last_bit * all_but_last_bit * x;
}

/// Nothing for zero.
std::optional<Fp> goldilocks_try_inverse(Fp x);

/// Panics for zero.
Fp goldilocks_inverse(Fp x);

/// The inverse of every element for the price of one inversion. Panics when any is zero.
std::vector<Fp> batch_inverse_field(std::span<const Fp> elements);

/// 2^-k.
Fp goldilocks_inverse_2exp(std::size_t k);

/// The primitive 2^n_log-th root of unity. Panics above `Fp::TWO_ADICITY`.
Fp goldilocks_root_of_unity(std::size_t n_log);

/// start, start * base, start * base^2 and so on: `count` elements.
std::vector<Fp> collect_field_powers(Fp base, Fp start, std::size_t count);

/// Panics unless `n` is a power of two.
std::size_t log2_of_power_of_two(std::size_t n);

/// A running sum of products that is reduced once, when it is read, in the fields where that is cheaper.
/// It takes up to 2^28 terms.
template <class F>
class ProductSum {
public:
    template <class Factor>
    constexpr void add(const F& a, const Factor& b) {
        sum_ += a * b;
    }
    constexpr F value() const { return sum_; }

private:
    F sum_;
};

template <>
class ProductSum<Fp> {
public:
    KOV_FIELD_INLINE constexpr void add(Fp a, Fp b) {
        carries_ += __builtin_add_overflow(sum_, Uint128{a.value()} * b.value(), &sum_) ? 1U : 0U;
    }

    /// A carry is worth 2^128, which is -2^32.
    KOV_FIELD_INLINE constexpr Fp value() const {
        return goldilocks_reduce128(sum_) - Fp::from_canonical(carries_ << 32);
    }

private:
    Uint128 sum_ = 0;
    std::uint64_t carries_ = 0;
};

}  // namespace kov::proof
