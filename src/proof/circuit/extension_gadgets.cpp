#include "proof/circuit/extension_gadgets.h"

#include "base/arithmetic.h"

namespace kov::proof {

ExtensionTarget builder_add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
    return builder.arithmetic_extension(Fp(1), Fp(1), builder.one_extension(), a, b);
}

ExtensionTarget builder_sub(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
    return builder.arithmetic_extension(Fp(1), -Fp(1), builder.one_extension(), a, b);
}

ExtensionTarget builder_mul(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b) {
    return builder.arithmetic_extension(Fp(1), Fp(), a, b, builder.zero_extension());
}

ExtensionTarget builder_mul_add(CircuitBuilder& builder, ExtensionTarget a, ExtensionTarget b, ExtensionTarget c) {
    return builder.arithmetic_extension(Fp(1), Fp(1), a, b, c);
}

ExtensionAlgebraTarget builder_zero_ext_algebra(CircuitBuilder& builder) {
    const ExtensionTarget zero = builder.zero_extension();
    return {zero, zero};
}

ExtensionAlgebraTarget builder_sub_extension(CircuitBuilder& builder, const ExtensionAlgebraTarget& a,
                                             const ExtensionAlgebraTarget& b) {
    const ExtensionTarget x0 = builder_sub(builder, a[0], b[0]);
    const ExtensionTarget x1 = builder_sub(builder, a[1], b[1]);
    return {x0, x1};
}

ExtensionAlgebraTarget builder_mul_add_ext_algebra(CircuitBuilder& builder, const ExtensionAlgebraTarget& a,
                                                   const ExtensionAlgebraTarget& b, const ExtensionAlgebraTarget& c) {
    ExtensionTarget x0 = builder.arithmetic_extension(Fp2::W, Fp(1), a[1], b[1], c[0]);
    x0 = builder_mul_add(builder, a[0], b[0], x0);
    ExtensionTarget x1 = builder_mul_add(builder, a[0], b[1], c[1]);
    x1 = builder_mul_add(builder, a[1], b[0], x1);
    return {x0, x1};
}

ExtensionAlgebraTarget builder_scale_add_ext_algebra(CircuitBuilder& builder, ExtensionTarget scalar,
                                                     const ExtensionAlgebraTarget& a, const ExtensionAlgebraTarget& c) {
    const ExtensionTarget x0 = builder_mul_add(builder, scalar, a[0], c[0]);
    const ExtensionTarget x1 = builder_mul_add(builder, scalar, a[1], c[1]);
    return {x0, x1};
}

ExtensionTarget reduce_with_powers_circuit(CircuitBuilder& builder, std::span<const ExtensionTarget> terms,
                                           ExtensionTarget base) {
    const CircuitConfig& config = builder.config();
    const ExtensionTarget zero = builder.zero_extension();
    ExtensionTarget sum = zero;
    // The first step only takes the highest term over, and needs no slot.
    if (terms.size() <= config.num_routed_wires / ArithmeticExtensionGate::WIRES_PER_OP + 1) {
        for (auto term = terms.rbegin(); term != terms.rend(); ++term) sum = builder_mul_add(builder, base, sum, *term);
        return sum;
    }

    ensure(config.num_routed_wires >= ReducingExtensionGate::wire_coeff(1),
           "Tried to route a wire that isn't routable");
    const std::size_t per_row = ReducingExtensionGate::max_coeffs_len(config.num_wires, config.num_routed_wires);
    const Gate gate(ReducingExtensionGate{per_row});
    for (std::size_t power = div_ceil(terms.size(), per_row) * per_row; power != 0;) {
        const std::size_t row = builder.add_gate(gate);
        builder.connect(base, extension_target_from_wires(row, ReducingExtensionGate::WIRE_ALPHA));
        builder.connect(sum, extension_target_from_wires(row, ReducingExtensionGate::WIRE_OLD_ACCUMULATOR));
        for (std::size_t i = 0; i < per_row; ++i) {
            --power;
            builder.connect(power < terms.size() ? terms[power] : zero,
                            extension_target_from_wires(row, ReducingExtensionGate::wire_coeff(i)));
        }
        sum = extension_target_from_wires(row, ReducingExtensionGate::WIRE_OUTPUT);
    }
    return sum;
}

}  // namespace kov::proof
