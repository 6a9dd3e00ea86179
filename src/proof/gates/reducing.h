#pragma once

#include <algorithm>

#include "proof/gates/evaluation.h"

namespace kov::proof {

/// `num_coeffs` steps of Horner's rule over extension values: accumulator = accumulator * alpha + coefficient.
struct ReducingExtensionGate {
    static constexpr std::size_t WIRE_OUTPUT = 0;
    static constexpr std::size_t WIRE_ALPHA = 2;
    static constexpr std::size_t WIRE_OLD_ACCUMULATOR = 4;

    std::size_t num_coeffs = 0;

    /// The most steps whose row fits the trace with every coefficient on routed wires.
    static constexpr std::size_t max_coeffs_len(std::size_t num_wires, std::size_t num_routed_wires) {
        return std::min((num_wires - 4) / 4, (num_routed_wires - wire_coeff(0)) / 2);
    }

    static constexpr std::size_t wire_coeff(std::size_t i) { return 6 + 2 * i; }

    /// The last accumulator is the output.
    constexpr std::size_t wire_accumulator(std::size_t i) const {
        return i + 1 == num_coeffs ? WIRE_OUTPUT : wire_coeff(num_coeffs) + 2 * i;
    }

    GateShape shape() const {
        return {.num_wires = 4 * num_coeffs + 4, .degree = 2, .num_constraints = 2 * num_coeffs, .num_ops = 1};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto w = [&](std::size_t at) { return ExtensionAlgebraElement<F>::from_wires(vars.local_wires, at); };
        auto previous = w(WIRE_OLD_ACCUMULATOR);
        for (std::size_t i = 0; i < num_coeffs; ++i) {
            const auto accumulator = w(wire_accumulator(i));
            (ext_algebra_mul(previous, w(WIRE_ALPHA)) + w(wire_coeff(i)) - accumulator).push_to(sink);
            previous = accumulator;
        }
    }
};

}  // namespace kov::proof
