#pragma once

#include "proof/field/goldilocks.h"

namespace kov::proof {

/// c0 + c1 * X in the quadratic extension with X^2 = 7, where challenges, openings and folded codewords live.
struct ExtensionElement {
    /// The square of X.
    static constexpr Fp W{7};
    static constexpr std::size_t TWO_ADICITY = 33;

    Fp c0;
    Fp c1;

    constexpr ExtensionElement() = default;
    KOV_FIELD_INLINE constexpr ExtensionElement(Fp constant, Fp linear) : c0(constant), c1(linear) {}

    /// Implicit, so that a formula that is generic over the field can use base constants as they are.
    KOV_FIELD_INLINE constexpr ExtensionElement(Fp base) : c0(base) {}  // NOLINT(google-explicit-constructor)

    constexpr bool is_zero() const { return c0.is_zero() && c1.is_zero(); }

    KOV_FIELD_INLINE friend constexpr ExtensionElement operator+(ExtensionElement a, ExtensionElement b) {
        return {a.c0 + b.c0, a.c1 + b.c1};
    }
    KOV_FIELD_INLINE friend constexpr ExtensionElement operator-(ExtensionElement a, ExtensionElement b) {
        return {a.c0 - b.c0, a.c1 - b.c1};
    }
    KOV_FIELD_INLINE friend constexpr ExtensionElement operator*(ExtensionElement a, ExtensionElement b) {
        const Fp a1_b1 = a.c1 * b.c1;
        ProductSum<Fp> constant;
        constant.add(a.c0, b.c0);
        constant.add(a1_b1, W);
        ProductSum<Fp> linear;
        linear.add(a.c0, b.c1);
        linear.add(a.c1, b.c0);
        return {constant.value(), linear.value()};
    }
    KOV_FIELD_INLINE friend constexpr ExtensionElement operator*(ExtensionElement a, Fp scalar) {
        return {a.c0 * scalar, a.c1 * scalar};
    }
    KOV_FIELD_INLINE friend constexpr ExtensionElement operator*(Fp scalar, ExtensionElement a) { return a * scalar; }
    KOV_FIELD_INLINE constexpr ExtensionElement operator-() const { return {-c0, -c1}; }
    KOV_FIELD_INLINE constexpr ExtensionElement& operator+=(ExtensionElement other) { return *this = *this + other; }
    KOV_FIELD_INLINE constexpr ExtensionElement& operator-=(ExtensionElement other) { return *this = *this - other; }
    KOV_FIELD_INLINE constexpr ExtensionElement& operator*=(ExtensionElement other) { return *this = *this * other; }

    friend constexpr bool operator==(ExtensionElement, ExtensionElement) = default;
};

/// The extension's name in formulas.
using Fp2 = ExtensionElement;

/// a^p, the conjugate.
constexpr Fp2 ext_frobenius(Fp2 a) {
    return {a.c0, -a.c1};
}

/// a times its conjugate. It is zero for zero only, because 7 is not a square.
constexpr Fp ext_norm(Fp2 a) {
    return a.c0 * a.c0 - Fp2::W * a.c1 * a.c1;
}

/// Panics for zero.
Fp2 ext_inverse(Fp2 a);

/// The primitive 2^n_log-th root of unity. Panics above `Fp2::TWO_ADICITY`.
Fp2 ext_root_of_unity(std::size_t n_log);

/// The sum of terms[i] * x^i: the value at x of the polynomial with these coefficients.
Fp2 reduce_with_powers(std::span<const Fp2> terms, Fp2 x);

/// c0 and then c1 of each element.
std::vector<Fp> flatten_ext_elements(std::span<const Fp2> elements);

}  // namespace kov::proof
