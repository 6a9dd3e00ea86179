#include "proof/circuit/folded_poseidon.h"

namespace kov::proof {
namespace {

constexpr std::size_t NUM_CONSTRAINTS = PoseidonGate{}.shape().num_constraints;
constexpr std::size_t SWAP_CONSTRAINTS = 1 + PoseidonGate::SWAP_WIDTH;
constexpr std::size_t FIRST_OUTPUT_CONSTRAINT = NUM_CONSTRAINTS - SPONGE_WIDTH;

using Constraints = std::array<Fp, NUM_CONSTRAINTS>;

/// The constraint that subtracts this S-box wire.
constexpr std::size_t constraint_of(std::size_t wire) {
    return SWAP_CONSTRAINTS + wire - PoseidonGate::START_FIRST_HALF;
}

/// The constraints as an affine map of the S-boxes' outputs.
struct AffineMap {
    Constraints offset;
    std::vector<Constraints> columns;
};

/// An S-box keeps 0 and 1, so the gate's own values on a row that feeds 0 to all of them, or 1 to one, give the map.
AffineMap measure_gate() {
    std::array<Fp, PoseidonGate::NUM_WIRES> row{};
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i)
        row[PoseidonGate::wire_input(i)] = -Fp(POSEIDON_ROUND_CONSTANTS[0][i]);
    const auto evaluate = [&] {
        Constraints values;
        ConstraintSink<Fp> sink(values);
        PoseidonGate{}.eval_unfiltered<Fp>({{}, row, {}}, sink);
        // These are no part of the map.
        std::fill_n(values.begin(), SWAP_CONSTRAINTS, Fp());
        return values;
    };

    AffineMap map{evaluate(), {}};
    const auto add_column = [&](std::size_t wire) -> Constraints& {
        row[wire] += Fp(1);
        Constraints& column = map.columns.emplace_back(evaluate());
        row[wire] -= Fp(1);
        for (std::size_t j = 0; j < NUM_CONSTRAINTS; ++j) column[j] -= map.offset[j];
        return column;
    };
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) add_column(PoseidonGate::wire_input(i));
    for (std::size_t wire = PoseidonGate::START_FIRST_HALF; wire < PoseidonGate::NUM_WIRES; ++wire) {
        add_column(wire)[constraint_of(wire)] += Fp(1);
    }
    return map;
}

}  // namespace

FoldedPoseidon::FoldedPoseidon(std::span<const Fp> powers) {
    static const AffineMap map = measure_gate();
    ensure(powers.size() >= NUM_CONSTRAINTS, "too few powers for the Poseidon gate");
    constant = weighted_sum<Fp>(map.offset, powers.data());
    term_weights.assign(powers.begin(), powers.begin() + SWAP_CONSTRAINTS);
    for (const Constraints& column : map.columns) term_weights.push_back(weighted_sum<Fp>(column, powers.data()));

    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) wire_weights.push_back(-powers[FIRST_OUTPUT_CONSTRAINT + i]);
    wire_weights.resize(PoseidonGate::START_FIRST_HALF - PoseidonGate::wire_output(0));
    for (std::size_t wire = PoseidonGate::START_FIRST_HALF; wire < PoseidonGate::NUM_WIRES; ++wire) {
        wire_weights.push_back(-powers[constraint_of(wire)]);
    }
}

}  // namespace kov::proof
