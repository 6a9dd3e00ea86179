#pragma once

#include "proof/gates/evaluation.h"

namespace kov::proof {

/// The columns of one operation in a row of an arithmetic gate. An extension value also takes the next column.
struct OperationWires {
    std::size_t multiplicand_0;
    std::size_t multiplicand_1;
    std::size_t addend;
    std::size_t output;
};

/// output = const_0 * multiplicand_0 * multiplicand_1 + const_1 * addend, for several operations with equal constants.
struct ArithmeticGate {
    static constexpr std::size_t WIRES_PER_OP = 4;

    std::size_t num_ops = 0;

    static constexpr OperationWires wires(std::size_t op) {
        const std::size_t first = WIRES_PER_OP * op;
        return {first, first + 1, first + 2, first + 3};
    }

    GateShape shape() const {
        return {.num_wires = WIRES_PER_OP * num_ops,
                .num_constants = 2,
                .degree = 3,
                .num_constraints = num_ops,
                .num_ops = num_ops};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto w = vars.local_wires;
        const F const_0 = vars.local_constants[0];
        const F const_1 = vars.local_constants[1];
        for (std::size_t op = 0; op < num_ops; ++op) {
            const OperationWires at = wires(op);
            sink.push(w[at.output] - (w[at.multiplicand_0] * w[at.multiplicand_1] * const_0 + w[at.addend] * const_1));
        }
    }
};

/// The same over extension values.
struct ArithmeticExtensionGate {
    static constexpr std::size_t WIRES_PER_OP = 8;

    std::size_t num_ops = 0;

    static constexpr OperationWires wires(std::size_t op) {
        const std::size_t first = WIRES_PER_OP * op;
        return {first, first + 2, first + 4, first + 6};
    }

    GateShape shape() const {
        return {.num_wires = WIRES_PER_OP * num_ops,
                .num_constants = 2,
                .degree = 3,
                .num_constraints = 2 * num_ops,
                .num_ops = num_ops};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto w = [&](std::size_t at) { return ExtensionAlgebraElement<F>::from_wires(vars.local_wires, at); };
        for (std::size_t op = 0; op < num_ops; ++op) {
            const OperationWires at = wires(op);
            const auto product =
                ext_algebra_mul(w(at.multiplicand_0), w(at.multiplicand_1)).scaled(vars.local_constants[0]);
            (w(at.output) - (product + w(at.addend).scaled(vars.local_constants[1]))).push_to(sink);
        }
    }
};

/// output = const_0 * multiplicand_0 * multiplicand_1 over extension values. Without addends more of them fit a row.
struct MulExtensionGate {
    static constexpr std::size_t WIRES_PER_OP = 6;

    struct Wires {
        std::size_t multiplicand_0;
        std::size_t multiplicand_1;
        std::size_t output;
    };

    std::size_t num_ops = 0;

    static constexpr Wires wires(std::size_t op) {
        const std::size_t first = WIRES_PER_OP * op;
        return {first, first + 2, first + 4};
    }

    GateShape shape() const {
        return {.num_wires = WIRES_PER_OP * num_ops,
                .num_constants = 1,
                .degree = 3,
                .num_constraints = 2 * num_ops,
                .num_ops = num_ops};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto w = [&](std::size_t at) { return ExtensionAlgebraElement<F>::from_wires(vars.local_wires, at); };
        for (std::size_t op = 0; op < num_ops; ++op) {
            const Wires at = wires(op);
            const auto product = ext_algebra_mul(w(at.multiplicand_0), w(at.multiplicand_1));
            (w(at.output) - product.scaled(vars.local_constants[0])).push_to(sink);
        }
    }
};

}  // namespace kov::proof
