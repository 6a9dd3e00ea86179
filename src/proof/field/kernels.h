#pragma once

#include <cstddef>

#include "platform/cpu.h"
#include "proof/field/extension.h"

namespace kov::proof {

/// The vectorised loops over columns of field elements. Every length is a multiple of the vector width.
struct FieldKernels {
    /// Evaluates n coefficients on the n roots of the polynomial at `node` of the root table (see fft.cpp). n is at
    /// least twice the vector width; `values` may be `coeffs`.
    void (*transform)(const Fp* coeffs, Fp* values, std::size_t n, const Fp* roots, std::size_t node);

    /// The inverse of `transform`, times n: from the values on the n roots of `node`, n times the coefficients. Each
    /// entry of `inverse_roots` is the inverse of the one in the root table. `coeffs` may be `values`.
    void (*untransform)(const Fp* values, Fp* coeffs, std::size_t n, const Fp* inverse_roots, std::size_t node);

    /// One merge of `untransform`, on `count` pairs: in[i] + in[i + half] goes to out[i], (in[i] - in[i + half]) *
    /// inverse_root to out[i + half]. `out` may be `in`.
    void (*merge)(const Fp* in, Fp* out, std::size_t half, std::size_t count, Fp inverse_root);

    /// Multiplies element i by start * ratio^i.
    void (*scale_by_powers)(Fp* elements, std::size_t n, Fp start, Fp ratio);

    /// The sum of column[i] * (c0[i], c1[i]).
    Fp2 (*inner_product)(const Fp* column, const Fp* c0, const Fp* c1, std::size_t n);

    /// Sets (c0[i], c1[i]) to the sum of weights[k] * columns[k][i] over k < count, for i from `begin` to `end`.
    void (*combine_columns)(const Fp* const* columns, const Fp2* weights, std::size_t count, std::size_t begin,
                            std::size_t end, Fp* c0, Fp* c1);
};
KOV_DECLARE_FOR_EACH_ISA(const FieldKernels FIELD_KERNELS);

/// The fastest kernels for columns of n elements, a power of two: the scalar ones when n is too small for vectors.
const FieldKernels& field_kernels(std::size_t n);

}  // namespace kov::proof
