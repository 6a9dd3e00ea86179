#pragma once

#include "proof/gates/evaluation.h"
#include "proof/poseidon/rounds.h"

namespace kov::proof {

/// One Poseidon permutation. A swap flag of 1 first exchanges inputs 0 to 3 with inputs 4 to 7.
///
/// The input of every S-box after the first round has a wire of its own, and the permutation goes on from that wire.
/// That is what keeps the degree at 7.
struct PoseidonGate {
    static constexpr std::size_t WIRE_SWAP = 2 * SPONGE_WIDTH;
    static constexpr std::size_t SWAP_WIDTH = 4;
    static constexpr std::size_t START_DELTAS = WIRE_SWAP + 1;
    static constexpr std::size_t START_FIRST_HALF = START_DELTAS + SWAP_WIDTH;
    static constexpr std::size_t START_PARTIAL = START_FIRST_HALF + (HALF_FULL_ROUNDS - 1) * SPONGE_WIDTH;
    static constexpr std::size_t START_SECOND_HALF = START_PARTIAL + PARTIAL_ROUNDS;
    static constexpr std::size_t NUM_WIRES = START_SECOND_HALF + HALF_FULL_ROUNDS * SPONGE_WIDTH;

    static constexpr std::size_t wire_input(std::size_t i) { return i; }
    static constexpr std::size_t wire_output(std::size_t i) { return SPONGE_WIDTH + i; }

    /// Holds swap * (input i + 4 - input i).
    static constexpr std::size_t wire_delta(std::size_t i) { return START_DELTAS + i; }

    /// `round` is from 1 to 29; in the partial rounds `i` is 0.
    static constexpr std::size_t wire_sbox_input(std::size_t round, std::size_t i) {
        constexpr std::size_t SECOND_HALF = HALF_FULL_ROUNDS + PARTIAL_ROUNDS;
        if (round < HALF_FULL_ROUNDS) return START_FIRST_HALF + (round - 1) * SPONGE_WIDTH + i;
        if (round < SECOND_HALF) return START_PARTIAL + (round - HALF_FULL_ROUNDS);
        return START_SECOND_HALF + (round - SECOND_HALF) * SPONGE_WIDTH + i;
    }

    /// Every wire but the inputs has one constraint.
    constexpr GateShape shape() const {
        return {.num_wires = NUM_WIRES, .degree = 7, .num_constraints = NUM_WIRES - SPONGE_WIDTH, .num_ops = 1};
    }

    /// Pushes the constraints of the swap, which come first.
    template <class F>
    static PoseidonState<F> swapped_inputs(std::span<const F> w, ConstraintSink<F>& sink) {
        const F swap = w[WIRE_SWAP];
        sink.push(swap * swap - swap);

        PoseidonState<F> state;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = w[wire_input(i)];
        for (std::size_t i = 0; i < SWAP_WIDTH; ++i) {
            const F delta = w[wire_delta(i)];
            sink.push(swap * (state[i + SWAP_WIDTH] - state[i]) - delta);
            state[i] += delta;
            state[i + SWAP_WIDTH] -= delta;
        }
        return state;
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        const auto w = vars.local_wires;
        PoseidonState<F> state = swapped_inputs(w, sink);
        poseidon_rounds(state, [&](std::size_t round, std::size_t i, F& value) {
            if (round == 0) return;
            const F& wire = w[wire_sbox_input(round, i)];
            sink.push(value - wire);
            value = wire;
        });
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) sink.push(state[i] - w[wire_output(i)]);
    }
};

/// Poseidon's MDS layer on twelve extension values, for circuits that evaluate the constraints of `PoseidonGate`.
struct PoseidonMdsGate {
    static constexpr std::size_t NUM_WIRES = 4 * SPONGE_WIDTH;

    static constexpr std::size_t wire_input(std::size_t i) { return 2 * i; }
    static constexpr std::size_t wire_output(std::size_t i) { return 2 * (SPONGE_WIDTH + i); }

    GateShape shape() const {
        return {.num_wires = NUM_WIRES, .degree = 1, .num_constraints = 2 * SPONGE_WIDTH, .num_ops = 1};
    }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        std::array<PoseidonState<F>, 2> components;
        for (std::size_t k = 0; k < 2; ++k) {
            for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) components[k][i] = vars.local_wires[wire_input(i) + k];
            poseidon_mds_layer(components[k]);
        }
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
            for (std::size_t k = 0; k < 2; ++k) sink.push(vars.local_wires[wire_output(i) + k] - components[k][i]);
        }
    }
};

}  // namespace kov::proof
