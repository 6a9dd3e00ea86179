#include "proof/circuit/gate_circuits.h"

#include "proof/circuit/extension_gadgets.h"
#include "proof/circuit/poseidon_circuit.h"

namespace kov::proof {
namespace {

class ConstraintWiring {
public:
    ConstraintWiring(CircuitBuilder& builder, const GateEvalTargets& vars, std::vector<ExtensionTarget>& constraints)
        : builder_(builder), vars_(vars), constraints_(constraints) {}

    void operator()(const NoopGate&) {}
    void operator()(const LookupGate&) {}
    void operator()(const LookupTableGate&) {}

    void operator()(const ConstantGate& gate) {
        for (std::size_t i = 0; i < gate.num_consts; ++i) push_difference(vars_.local_constants[i], wire(i));
    }

    void operator()(const PublicInputGate&) {
        const Target zero = builder_.constant_target(Fp());
        for (std::size_t i = 0; i < PublicInputGate::HASH_WIRES; ++i) {
            push_difference(wire(i), ExtensionTarget{vars_.public_inputs_hash[i], zero});
        }
    }

    void operator()(const BaseSumGate& gate) {
        const auto limbs = vars_.local_wires.subspan(BaseSumGate::wire_limb(0), gate.num_limbs);
        const ExtensionTarget base = builder_.constant_extension(Fp(BaseSumGate::BASE));
        const ExtensionTarget sum = reduce_with_powers_circuit(builder_, limbs, base);
        push_difference(sum, wire(BaseSumGate::WIRE_SUM));
        for (const ExtensionTarget limb : limbs) {
            ExtensionTarget product = builder_.one_extension();
            for (std::size_t digit = 0; digit < BaseSumGate::BASE; ++digit) {
                product = builder_.arithmetic_extension(Fp(1), -Fp(digit), product, limb, product);
            }
            constraints_.push_back(product);
        }
    }

    void operator()(const ArithmeticGate& gate) {
        for (std::size_t op = 0; op < gate.num_ops; ++op) {
            const OperationWires at = ArithmeticGate::wires(op);
            ExtensionTarget result = builder_.one_extension();
            for (const auto factor : {vars_.local_constants[0], wire(at.multiplicand_0), wire(at.multiplicand_1)}) {
                result = builder_mul(builder_, result, factor);
            }
            result = builder_mul_add(builder_, vars_.local_constants[1], wire(at.addend), result);
            push_difference(wire(at.output), result);
        }
    }

    void operator()(const ArithmeticExtensionGate& gate) {
        for (std::size_t op = 0; op < gate.num_ops; ++op) {
            const OperationWires at = ArithmeticExtensionGate::wires(op);
            ExtensionAlgebraTarget result = scaled_product(at.multiplicand_0, at.multiplicand_1);
            result = builder_scale_add_ext_algebra(builder_, vars_.local_constants[1], pair(at.addend), result);
            push_difference(pair(at.output), result);
        }
    }

    void operator()(const MulExtensionGate& gate) {
        for (std::size_t op = 0; op < gate.num_ops; ++op) {
            const MulExtensionGate::Wires at = MulExtensionGate::wires(op);
            const ExtensionAlgebraTarget result = scaled_product(at.multiplicand_0, at.multiplicand_1);
            push_difference(pair(at.output), result);
        }
    }

    void operator()(const ReducingExtensionGate& gate) {
        ExtensionAlgebraTarget accumulator = pair(ReducingExtensionGate::WIRE_OLD_ACCUMULATOR);
        for (std::size_t i = 0; i < gate.num_coeffs; ++i) {
            const ExtensionAlgebraTarget next =
                builder_mul_add_ext_algebra(builder_, accumulator, pair(ReducingExtensionGate::WIRE_ALPHA),
                                            pair(ReducingExtensionGate::wire_coeff(i)));
            accumulator = pair(gate.wire_accumulator(i));
            push_difference(next, accumulator);
        }
    }

    void operator()(const PoseidonMdsGate&) {
        PoseidonState<ExtensionAlgebraTarget> results;
        results.fill(builder_zero_ext_algebra(builder_));
        for (std::size_t row = 0; row < SPONGE_WIDTH; ++row) {
            for (const auto [entry, input] : mds_row_terms(row)) {
                const ExtensionTarget weight = builder_.constant_extension(entry);
                results[row] = builder_scale_add_ext_algebra(builder_, weight, pair(PoseidonMdsGate::wire_input(input)),
                                                             results[row]);
            }
        }
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i)
            push_difference(pair(PoseidonMdsGate::wire_output(i)), results[i]);
    }

    void operator()(const PoseidonGate&) {
        constexpr std::size_t HALF = PoseidonGate::SWAP_WIDTH;
        PoseidonState<ExtensionTarget> state;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = wire(PoseidonGate::wire_input(i));

        const ExtensionTarget swap = wire(PoseidonGate::WIRE_SWAP);
        constraints_.push_back(builder_.arithmetic_extension(Fp(1), -Fp(1), swap, swap, swap));
        for (std::size_t i = 0; i < HALF; ++i) {
            const ExtensionTarget difference = builder_sub(builder_, state[i + HALF], state[i]);
            constraints_.push_back(
                builder_.arithmetic_extension(Fp(1), -Fp(1), swap, difference, wire(PoseidonGate::wire_delta(i))));
        }
        for (std::size_t i = 0; i < HALF; ++i) {
            state[i] = builder_add(builder_, state[i], wire(PoseidonGate::wire_delta(i)));
            state[i + HALF] = builder_sub(builder_, state[i + HALF], wire(PoseidonGate::wire_delta(i)));
        }

        circuit_poseidon_rounds(builder_, state, [&](std::size_t round, std::size_t i, ExtensionTarget& value) {
            if (round == 0) return;
            const ExtensionTarget recorded = wire(PoseidonGate::wire_sbox_input(round, i));
            push_difference(std::exchange(value, recorded), recorded);
        });
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) push_difference(state[i], wire(PoseidonGate::wire_output(i)));
    }

private:
    ExtensionTarget wire(std::size_t column) const { return vars_.local_wires[column]; }
    ExtensionAlgebraTarget pair(std::size_t column) const { return {wire(column), wire(column + 1)}; }

    /// const_0 times the product of the extension values in two pairs of columns.
    ExtensionAlgebraTarget scaled_product(std::size_t left, std::size_t right) {
        const ExtensionAlgebraTarget zero = builder_zero_ext_algebra(builder_);
        const ExtensionAlgebraTarget product = builder_mul_add_ext_algebra(builder_, pair(left), pair(right), zero);
        return builder_scale_add_ext_algebra(builder_, vars_.local_constants[0], product, zero);
    }

    void push_difference(ExtensionTarget a, ExtensionTarget b) { constraints_.push_back(builder_sub(builder_, a, b)); }
    void push_difference(const ExtensionAlgebraTarget& a, const ExtensionAlgebraTarget& b) {
        for (const ExtensionTarget component : builder_sub_extension(builder_, a, b)) constraints_.push_back(component);
    }

    CircuitBuilder& builder_;
    const GateEvalTargets& vars_;
    std::vector<ExtensionTarget>& constraints_;
};

}  // namespace

std::vector<ExtensionTarget> eval_unfiltered_circuit(CircuitBuilder& builder, const Gate& gate,
                                                     const GateEvalTargets& vars) {
    ensure(
        vars.local_wires.size() >= gate.shape().num_wires && vars.local_constants.size() >= gate.shape().num_constants,
        "a row is too short for its gate");
    std::vector<ExtensionTarget> constraints;
    std::visit(ConstraintWiring(builder, vars, constraints), gate.kind());
    return constraints;
}

ExtensionTarget compute_gate_filter_circuit(CircuitBuilder& builder, std::size_t gate_index, SelectorGroup group,
                                            ExtensionTarget selector, bool many_selectors) {
    std::vector<ExtensionTarget> factors;
    const auto exclude = [&](std::uint64_t value) {
        const ExtensionTarget constant = builder.constant_extension(Fp(value));
        factors.push_back(builder_sub(builder, constant, selector));
    };
    for (std::size_t other = group.start; other < group.end; ++other) {
        if (other != gate_index) exclude(other);
    }
    if (many_selectors) exclude(UNUSED_SELECTOR);

    ExtensionTarget filter = builder.one_extension();
    for (const ExtensionTarget factor : factors) filter = builder_mul(builder, filter, factor);
    return filter;
}

void eval_filtered_circuit(CircuitBuilder& builder, const Gate& gate, GateEvalTargets vars,
                           const GateSelector& selector, std::span<ExtensionTarget> combined) {
    const std::size_t all_selectors = selector.num_selectors + selector.num_lookup_selectors;
    ensure(selector.selector_index < selector.num_selectors && all_selectors <= vars.local_constants.size(),
           "a row lacks its selectors");
    const ExtensionTarget filter =
        compute_gate_filter_circuit(builder, selector.gate_index, selector.group,
                                    vars.local_constants[selector.selector_index], selector.num_selectors > 1);
    vars.local_constants = vars.local_constants.subspan(all_selectors);
    const std::vector<ExtensionTarget> constraints = eval_unfiltered_circuit(builder, gate, vars);
    for (std::size_t k = 0; k < std::min(constraints.size(), combined.size()); ++k) {
        combined[k] = builder_mul_add(builder, filter, constraints[k], combined[k]);
    }
}

}  // namespace kov::proof
