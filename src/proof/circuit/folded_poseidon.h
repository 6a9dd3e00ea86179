#pragma once

#include <vector>

#include "proof/gates/poseidon.h"

namespace kov::proof {

/// The prover's shortcut to the constraints of `PoseidonGate`, summed with the powers of one alpha.
///
/// Every S-box takes a wire or an input, and all between the S-boxes is affine. The sum is therefore a weighted sum of
/// the S-boxes' outputs and the wires, and no MDS layer has to be computed at any point. The weights are measured on
/// the gate itself, and the verifier takes no shortcut, so every proof checks them.
struct FoldedPoseidon {
    /// The terms are the constraints of the swap, then the S-boxes' outputs: as many as the gate has constraints.
    std::vector<Fp> term_weights;
    /// For the wires from the first output on.
    std::vector<Fp> wire_weights;
    Fp constant;

    /// `powers` has one weight for each constraint of the gate.
    explicit FoldedPoseidon(std::span<const Fp> powers);

    template <class F>
    static void push_terms(std::span<const F> wires, ConstraintSink<F>& sink) {
        PoseidonState<F> inputs = PoseidonGate::swapped_inputs(wires, sink);
        poseidon_constant_layer(inputs, 0);
        for (const F& input : inputs) sink.push(poseidon_sbox_monomial(input));
        for (std::size_t wire = PoseidonGate::START_FIRST_HALF; wire < PoseidonGate::NUM_WIRES; ++wire) {
            sink.push(poseidon_sbox_monomial(wires[wire]));
        }
    }

    /// `wire_sum` is the weighted sum of the wires from the first output on, which is linear in them: the quotient
    /// takes it from the extension of one combination of their polynomials.
    template <class F>
    F sum(std::span<const F> terms, const F& wire_sum) const {
        return weighted_sum(terms, term_weights.data()) + wire_sum + F(constant);
    }
};

}  // namespace kov::proof
