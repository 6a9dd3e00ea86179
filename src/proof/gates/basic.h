#pragma once

#include "proof/gates/evaluation.h"

namespace kov::proof {

/// Constrains nothing: the gate of blinding and padding rows.
struct NoopGate {
    GateShape shape() const { return {}; }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>&, ConstraintSink<F>&) const {}
};

/// Pins wire i to the row's constant i. This is how constants enter the trace.
struct ConstantGate {
    std::size_t num_consts = 0;

    GateShape shape() const {
        return {.num_wires = num_consts, .num_constants = num_consts, .degree = 1, .num_constraints = num_consts};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        for (std::size_t i = 0; i < num_consts; ++i) sink.push(vars.local_constants[i] - vars.local_wires[i]);
    }
};

/// Pins the first four wires to the hash of the public inputs.
struct PublicInputGate {
    static constexpr std::size_t HASH_WIRES = 4;

    GateShape shape() const { return {.num_wires = HASH_WIRES, .degree = 1, .num_constraints = HASH_WIRES}; }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        for (std::size_t i = 0; i < HASH_WIRES; ++i) sink.push(vars.local_wires[i] - F(vars.public_inputs_hash[i]));
    }
};

/// Splits a value into bits, least significant first.
struct BaseSumGate {
    static constexpr std::size_t BASE = 2;
    static constexpr std::size_t WIRE_SUM = 0;

    /// With more, two rows of bits could have the same sum modulo p.
    static constexpr std::size_t MAX_LIMBS = 63;

    std::size_t num_limbs = 0;

    static constexpr std::size_t wire_limb(std::size_t i) { return 1 + i; }

    GateShape shape() const {
        return {.num_wires = num_limbs + 1, .degree = BASE, .num_constraints = num_limbs + 1, .num_ops = 1};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto limbs = vars.local_wires.subspan(wire_limb(0), num_limbs);
        ProductSum<F> sum;
        for (std::size_t i = 0; i < num_limbs; ++i) sum.add(limbs[i], Fp::from_canonical(std::uint64_t{1} << i));
        sink.push(sum.value() - vars.local_wires[WIRE_SUM]);
        for (const F& limb : limbs) sink.push(limb * limb - limb);
    }
};

}  // namespace kov::proof
