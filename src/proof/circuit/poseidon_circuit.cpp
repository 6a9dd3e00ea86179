#include "proof/circuit/poseidon_circuit.h"

#include "proof/circuit/extension_gadgets.h"

namespace kov::proof {
namespace {

using State = PoseidonState<ExtensionTarget>;

bool has_room_for_mds_gate(const CircuitBuilder& builder) {
    return builder.config().num_routed_wires >= PoseidonMdsGate::NUM_WIRES;
}

ExtensionTarget add_constant(CircuitBuilder& builder, ExtensionTarget x, std::uint64_t value) {
    const ExtensionTarget constant = builder.constant_extension(Fp(value));
    return builder_add(builder, x, constant);
}

/// sum + weight * x.
ExtensionTarget add_multiple(CircuitBuilder& builder, ExtensionTarget sum, Fp weight, ExtensionTarget x) {
    const ExtensionTarget constant = builder.constant_extension(weight);
    return builder_mul_add(builder, constant, x, sum);
}

void circuit_constant_layer(CircuitBuilder& builder, State& state, std::span<const std::uint64_t, SPONGE_WIDTH> row) {
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = add_constant(builder, state[i], row[i]);
}

ExtensionTarget circuit_sbox_monomial(CircuitBuilder& builder, ExtensionTarget x) {
    const ExtensionTarget first = builder_mul(builder, builder.one_extension(), x);
    const ExtensionTarget square = builder_mul(builder, x, x);
    const ExtensionTarget cube = builder_mul(builder, first, square);
    const ExtensionTarget fourth = builder_mul(builder, square, square);
    return builder_mul(builder, cube, fourth);
}

State circuit_mds_layer(CircuitBuilder& builder, const State& state) {
    State result;
    if (has_room_for_mds_gate(builder)) {
        const std::size_t row = builder.add_gate(Gate(PoseidonMdsGate{}));
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
            builder.connect(state[i], extension_target_from_wires(row, PoseidonMdsGate::wire_input(i)));
            result[i] = extension_target_from_wires(row, PoseidonMdsGate::wire_output(i));
        }
        return result;
    }
    result.fill(builder.zero_extension());
    for (std::size_t row = 0; row < SPONGE_WIDTH; ++row) {
        for (const auto [entry, input] : mds_row_terms(row)) {
            result[row] = add_multiple(builder, result[row], entry, state[input]);
        }
    }
    return result;
}

State circuit_mds_partial_layer_init(CircuitBuilder& builder, const State& state) {
    State result;
    result.fill(builder.zero_extension());
    result[0] = state[0];
    for (std::size_t row = 1; row < SPONGE_WIDTH; ++row) {
        for (std::size_t column = 1; column < SPONGE_WIDTH; ++column) {
            const Fp entry(PARTIAL_INITIAL_MATRIX[row - 1][column - 1]);
            result[column] = add_multiple(builder, result[column], entry, state[row]);
        }
    }
    return result;
}

State circuit_mds_partial_layer_fast(CircuitBuilder& builder, const State& state, std::size_t round) {
    const ExtensionTarget corner = builder.constant_extension(Fp(MDS_CIRCULANT_ROW[0] + MDS_DIAGONAL[0]));
    State result;
    result[0] = builder_mul(builder, corner, state[0]);
    for (std::size_t i = 1; i < SPONGE_WIDTH; ++i) {
        result[0] = add_multiple(builder, result[0], Fp(PARTIAL_W_HAT_VECTORS[round][i - 1]), state[i]);
    }
    for (std::size_t i = 1; i < SPONGE_WIDTH; ++i) {
        result[i] = add_multiple(builder, state[i], Fp(PARTIAL_V_VECTORS[round][i - 1]), state[0]);
    }
    return result;
}

/// `count` rounds from `first` on, in which the first `sboxes` elements meet an S-box.
void plain_rounds(CircuitBuilder& builder, State& state, std::size_t first, std::size_t count, std::size_t sboxes,
                  const CircuitSboxHook& at_sbox_input) {
    for (std::size_t round = first; round < first + count; ++round) {
        circuit_constant_layer(builder, state, POSEIDON_ROUND_CONSTANTS[round]);
        for (std::size_t i = 0; i < sboxes; ++i) at_sbox_input(round, i, state[i]);
        for (std::size_t i = 0; i < sboxes; ++i) state[i] = circuit_sbox_monomial(builder, state[i]);
        state = circuit_mds_layer(builder, state);
    }
}

void sparse_partial_rounds(CircuitBuilder& builder, State& state, const CircuitSboxHook& at_sbox_input) {
    circuit_constant_layer(builder, state, PARTIAL_FIRST_ROUND_CONSTANTS);
    state = circuit_mds_partial_layer_init(builder, state);
    for (std::size_t round = 0; round < PARTIAL_ROUNDS; ++round) {
        at_sbox_input(HALF_FULL_ROUNDS + round, 0, state[0]);
        state[0] = circuit_sbox_monomial(builder, state[0]);
        // The last round's constant is zero, which the builder folds away.
        state[0] = add_constant(builder, state[0], PARTIAL_ROUND_CONSTANTS[round]);
        state = circuit_mds_partial_layer_fast(builder, state, round);
    }
}

}  // namespace

std::array<MdsTerm, SPONGE_WIDTH + 1> mds_row_terms(std::size_t row) {
    std::array<MdsTerm, SPONGE_WIDTH + 1> terms;
    for (std::size_t j = 0; j < SPONGE_WIDTH; ++j) terms[j] = {Fp(MDS_CIRCULANT_ROW[j]), (row + j) % SPONGE_WIDTH};
    terms.back() = {Fp(MDS_DIAGONAL[row]), row};
    return terms;
}

void circuit_poseidon_rounds(CircuitBuilder& builder, State& state, const CircuitSboxHook& at_sbox_input) {
    plain_rounds(builder, state, 0, HALF_FULL_ROUNDS, SPONGE_WIDTH, at_sbox_input);
    if (has_room_for_mds_gate(builder)) {
        plain_rounds(builder, state, HALF_FULL_ROUNDS, PARTIAL_ROUNDS, 1, at_sbox_input);
    } else {
        sparse_partial_rounds(builder, state, at_sbox_input);
    }
    plain_rounds(builder, state, HALF_FULL_ROUNDS + PARTIAL_ROUNDS, HALF_FULL_ROUNDS, SPONGE_WIDTH, at_sbox_input);
}

}  // namespace kov::proof
