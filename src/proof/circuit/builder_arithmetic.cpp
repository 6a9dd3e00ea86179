#include "proof/circuit/builder.h"

namespace kov::proof {
namespace {

// What folding needs to know, for base targets and for extension targets.

Target constant(CircuitBuilder& builder, Fp value) {
    return builder.constant_target(value);
}

ExtensionTarget constant(CircuitBuilder& builder, Fp2 value) {
    return builder.constant_extension(value);
}

std::optional<Fp> as_constant(const CircuitBuilder& builder, Target target) {
    return builder.target_as_constant(target);
}

std::optional<Fp2> as_constant(const CircuitBuilder& builder, ExtensionTarget target) {
    return builder.target_as_constant_ext(target);
}

/// The result of const_0 * m0 * m1 + const_1 * addend, where it is a constant or one of the operands.
template <class Value, class T>
std::optional<T> fold_operation(CircuitBuilder& builder, Fp const_0, Fp const_1, T m0, T m1, T addend) {
    const T zero = constant(builder, Value());
    const std::optional<Value> m0_value = as_constant(builder, m0);
    const std::optional<Value> m1_value = as_constant(builder, m1);
    const std::optional<Value> addend_value = as_constant(builder, addend);
    const bool product_is_zero = m0 == zero || m1 == zero;
    const bool addend_is_zero = const_1.is_zero() || addend == zero;

    if ((product_is_zero || (m0_value && m1_value)) && (addend_is_zero || addend_value)) {
        const Value product = product_is_zero ? Value() : *m0_value * *m1_value * const_0;
        return constant(builder, addend_is_zero ? product : product + *addend_value * const_1);
    }
    if (product_is_zero && const_1 == Fp(1)) return addend;
    if (addend_is_zero) {
        if (m0_value && *m0_value * const_0 == Value(Fp(1))) return m1;
        if (m1_value && *m1_value * const_0 == Value(Fp(1))) return m0;
    }
    return std::nullopt;
}

ExtensionTarget place_product(CircuitBuilder& builder, Fp const_0, ExtensionTarget m0, ExtensionTarget m1) {
    const Gate gate(MulExtensionGate{builder.config().num_routed_wires / MulExtensionGate::WIRES_PER_OP});
    const std::array constants{const_0};
    const auto [row, op] = builder.find_slot(gate, constants, constants);
    const MulExtensionGate::Wires at = MulExtensionGate::wires(op);
    builder.connect(m0, extension_target_from_wires(row, at.multiplicand_0));
    builder.connect(m1, extension_target_from_wires(row, at.multiplicand_1));
    return extension_target_from_wires(row, at.output);
}

ExtensionTarget place_product_and_sum(CircuitBuilder& builder, const std::array<Fp, 2>& constants, ExtensionTarget m0,
                                      ExtensionTarget m1, ExtensionTarget addend) {
    const Gate gate(ArithmeticExtensionGate{builder.config().num_routed_wires / ArithmeticExtensionGate::WIRES_PER_OP});
    const auto [row, op] = builder.find_slot(gate, constants, constants);
    const OperationWires at = ArithmeticExtensionGate::wires(op);
    builder.connect(m0, extension_target_from_wires(row, at.multiplicand_0));
    builder.connect(m1, extension_target_from_wires(row, at.multiplicand_1));
    builder.connect(addend, extension_target_from_wires(row, at.addend));
    return extension_target_from_wires(row, at.output);
}

}  // namespace

Target CircuitBuilder::arithmetic(Fp const_1, Target multiplicand_0, Target multiplicand_1, Target addend) {
    const Fp const_0(1);
    if (!config().use_base_arithmetic_gate) {
        const Target zero = constant_target(Fp());
        return arithmetic_extension(const_0, const_1, {multiplicand_0, zero}, {multiplicand_1, zero},
                                    {addend, zero})[0];
    }
    if (const auto folded = fold_operation<Fp>(*this, const_0, const_1, multiplicand_0, multiplicand_1, addend)) {
        return *folded;
    }

    const auto [result, is_new] = base_arithmetic_results_.try_emplace(
        {const_0.value(), const_1.value(), multiplicand_0, multiplicand_1, addend});
    if (is_new) {
        const Gate gate(ArithmeticGate{config().num_routed_wires / ArithmeticGate::WIRES_PER_OP});
        const std::array constants{const_0, const_1};
        const auto [row, op] = find_slot(gate, constants, constants);
        const OperationWires at = ArithmeticGate::wires(op);
        connect(multiplicand_0, Target::wire(row, at.multiplicand_0));
        connect(multiplicand_1, Target::wire(row, at.multiplicand_1));
        connect(addend, Target::wire(row, at.addend));
        result->second = Target::wire(row, at.output);
    }
    return result->second;
}

ExtensionTarget CircuitBuilder::arithmetic_extension(Fp const_0, Fp const_1, ExtensionTarget multiplicand_0,
                                                     ExtensionTarget multiplicand_1, ExtensionTarget addend) {
    if (const auto folded = fold_operation<Fp2>(*this, const_0, const_1, multiplicand_0, multiplicand_1, addend)) {
        return *folded;
    }

    const auto [result, is_new] =
        arithmetic_results_.try_emplace({const_0.value(), const_1.value(), multiplicand_0, multiplicand_1, addend});
    if (is_new) {
        result->second = addend == zero_extension()
                             ? place_product(*this, const_0, multiplicand_0, multiplicand_1)
                             : place_product_and_sum(*this, {const_0, const_1}, multiplicand_0, multiplicand_1, addend);
    }
    return result->second;
}

}  // namespace kov::proof
