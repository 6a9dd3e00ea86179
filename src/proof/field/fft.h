#pragma once

// Transforms between the coefficients of a polynomial and its values. Coefficients are always in natural order, the
// constant term first. Values on a coset are always in bit-reversed order: position j of n holds the value at
// shift * w^reverse_bits(j), w being the primitive n-th root of unity. That is the order of Merkle leaves, and the
// order in which the transform yields them.
//
// Every length must be a power of two, or the call panics. Tables of roots are built once in a process.

#include <cstddef>
#include <span>

#include "proof/field/matrix.h"

namespace kov::proof {

/// The low `bits` bits of `index` in reverse order.
KOV_FIELD_INLINE constexpr std::size_t reverse_bits(std::size_t index, std::size_t bits) {
    std::uint64_t x = __builtin_bswap64(index);
    x = ((x & 0x0f0f0f0f0f0f0f0f) << 4) | ((x >> 4) & 0x0f0f0f0f0f0f0f0f);
    x = ((x & 0x3333333333333333) << 2) | ((x >> 2) & 0x3333333333333333);
    x = ((x & 0x5555555555555555) << 1) | ((x >> 1) & 0x5555555555555555);
    return bits == 0 ? 0 : x >> (64 - bits);
}

/// Moves element i to position reverse_bits(i).
void bit_reverse_in_place(std::span<Fp> elements);

/// The values of a polynomial on the coset of `values.size()` points with the shift 7. There may be fewer coefficients
/// than points, which makes this a low-degree extension. The spans do not overlap.
void coset_fft(std::span<const Fp> coeffs, std::span<Fp> values);

/// A low-degree extension as independent transforms of the polynomial's own size, one for each coset of its points:
/// the top splits of the tree would only copy the coefficients, so each subtree below them is started directly. In
/// bit-reversed order, coset c of the values is the run of `coeff_count` of them from c * coeff_count on.
class Extension {
public:
    /// The shift is 7^(2^shift_squarings).
    Extension(std::size_t coeff_count, std::size_t point_count, std::size_t shift_squarings);

    std::size_t cosets() const { return cosets_; }

    /// The values of one coset.
    void evaluate(std::size_t coset, const Fp* coeffs, Fp* values) const;

private:
    std::size_t n_;
    std::size_t cosets_;
    const Fp* roots_;
};

/// `coset_fft` of every column of `coeffs` into the same column of `values`, on all cores. The shift is
/// 7^(2^shift_squarings).
void coset_fft_columns(const FieldMatrix& coeffs, FieldMatrix& values, std::size_t shift_squarings = 0);

/// Turns values on the coset with the shift 7 into coefficients.
void coset_ifft_in_place(std::span<Fp> values);

/// The coefficients of the polynomial that takes `values[i]` at w^i: a trace column, in natural order. The two spans
/// have one length, and are the same or do not overlap.
void ifft_values_to_coeffs(std::span<const Fp> values, std::span<Fp> coeffs);

}  // namespace kov::proof
