#pragma once

// Building blocks over extension targets, with which one circuit evaluates the constraints of another.

#include "proof/circuit/builder.h"

namespace kov::proof {

/// An `ExtensionAlgebraElement` at the opening point, as targets.
using ExtensionAlgebraTarget = std::array<ExtensionTarget, 2>;

ExtensionTarget builder_add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b);
ExtensionTarget builder_sub(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b);
ExtensionTarget builder_mul(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b);

/// a * b + c.
ExtensionTarget builder_mul_add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b, ExtensionTarget c);

ExtensionAlgebraTarget builder_zero_ext_algebra(CircuitBuilder& builder);
ExtensionAlgebraTarget builder_sub_extension(CircuitBuilder& builder, const ExtensionAlgebraTarget& a,
                                             const ExtensionAlgebraTarget& b);

/// a * b + c in the algebra.
ExtensionAlgebraTarget builder_mul_add_ext_algebra(CircuitBuilder& builder, const ExtensionAlgebraTarget& a,
                                                   const ExtensionAlgebraTarget& b, const ExtensionAlgebraTarget& c);

/// scalar * a + c, component by component.
ExtensionAlgebraTarget builder_scale_add_ext_algebra(CircuitBuilder& builder, ExtensionTarget scalar,
                                                     const ExtensionAlgebraTarget& a, const ExtensionAlgebraTarget& c);

/// The sum of terms[k] * base^k. More terms than one arithmetic row could take go into `ReducingExtensionGate` rows.
ExtensionTarget reduce_with_powers_circuit(CircuitBuilder& builder, std::span<const ExtensionTarget> terms,
                                           ExtensionTarget base);

}  // namespace kov::proof
