#include <gmock/gmock.h>

#include "base/hex.h"
#include "proof/circuit/gate_circuits.h"
#include "support/circuits.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

using test::Claim;
using test::TargetValues;

const std::vector<Gate> CONSTRAINED_GATES{
    Gate(ConstantGate{2}),    Gate(PublicInputGate{}),           Gate(BaseSumGate{63}),
    Gate(ArithmeticGate{20}), Gate(ArithmeticExtensionGate{10}), Gate(MulExtensionGate{13}),
    Gate(PoseidonGate{}),     Gate(PoseidonMdsGate{}),           Gate(ReducingExtensionGate{32}),
};

template <class F>
std::vector<F> constraints_of(const Gate& gate, const std::vector<F>& constants, const std::vector<F>& wires,
                              const FieldHash& hash = {}) {
    std::vector<F> values(gate.shape().num_constraints);
    ConstraintSink<F> sink(values);
    gate.eval_unfiltered<F>({constants, wires, hash}, sink);
    EXPECT_EQ(sink.values().size(), values.size());
    return values;
}

/// The constraints that are not zero on a row which is zero but for `wires`.
std::map<std::size_t, Fp> violations(const Gate& gate, std::vector<Fp> constants,
                                     const std::map<std::size_t, std::uint64_t>& wires) {
    std::vector<Fp> row(gate.shape().num_wires);
    for (const auto& [column, value] : wires) row[column] = Fp(value);
    const std::vector<Fp> values = constraints_of(gate, constants, row);
    std::map<std::size_t, Fp> found;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].is_zero()) found[i] = values[i];
    }
    return found;
}

TEST(Gates, ConstraintsHaveTheirPlaceAndSign) {
    using Found = std::map<std::size_t, Fp>;
    EXPECT_EQ(violations(Gate(ArithmeticGate{20}), {Fp(4), Fp(7)}, {{12, 2}, {13, 3}, {14, 5}, {15, 41}}),
              (Found{{3, -Fp(18)}}));
    EXPECT_EQ(violations(Gate(BaseSumGate{3}), {}, {{0, 6}, {1, 1}, {3, 1}}), (Found{{0, -Fp(1)}}));
    EXPECT_EQ(violations(Gate(BaseSumGate{3}), {}, {{0, 4}, {2, 2}}), (Found{{2, Fp(2)}}));
    EXPECT_EQ(violations(Gate(ConstantGate{2}), {Fp(7), Fp(9)}, {{0, 7}, {1, 8}}), (Found{{1, Fp(1)}}));
    EXPECT_EQ(violations(Gate(MulExtensionGate{1}), {Fp(2)}, {{1, 1}, {3, 1}}), (Found{{0, -Fp(14)}}));
    EXPECT_EQ(violations(Gate(ReducingExtensionGate{2}), {}, {{0, 13}, {2, 2}, {4, 1}, {6, 3}, {8, 4}, {10, 5}}),
              (Found{{2, Fp(1)}}));

    Found first_column;
    for (const std::uint64_t entry : {25, 20, 34, 18, 39, 13, 13, 28, 2, 16, 41, 15}) {
        first_column.emplace(2 * first_column.size() + 1, -Fp(entry));
    }
    EXPECT_EQ(violations(Gate(PoseidonMdsGate{}), {}, {{1, 1}}), first_column);
}

TEST(Gates, IdsAndStoredForms) {
    const std::vector luts{LookupTable({{3, 4}}), LookupTable({{1, 2}})};
    const LookupTable equal_copy({{1, 2}});
    const auto stored = [&](const Gate& gate) {
        Bytes bytes;
        gate.serialize(bytes, luts);
        return to_hex(bytes);
    };
    EXPECT_EQ(Gate(BaseSumGate{63}).id(), "BaseSumGate { num_limbs: 63 } + Base: 2");
    EXPECT_EQ(Gate(ReducingExtensionGate{32}).id(), "ReducingExtensionGate { num_coeffs: 32 }");
    EXPECT_THAT(Gate(PoseidonGate{}).id(),
                AllOf(testing::StartsWith("PoseidonGate("), testing::EndsWith(")<WIDTH=12>")));
    EXPECT_EQ(stored(Gate(ArithmeticGate{20})), "1400000000000000");
    EXPECT_EQ(stored(Gate(PoseidonGate{})), "");

    const Gate table_gate(LookupTableGate{equal_copy, 26, 5});
    EXPECT_THAT(table_gate.id(), AllOf(testing::StartsWith("LookupTableGate {num_slots: 26, lut_hash: [127, 7, 186, "),
                                       testing::EndsWith("], last_lut_row: 5}")));
    EXPECT_EQ(stored(table_gate),
              "1a0000000000000005000000000000000100000000000000"
              "7f07ba128a03f8d99971991dfd559b0dcd6448c63c41e509319ec7ec3497e249");
    EXPECT_EQ(test::panic_text([&] { return stored(Gate(LookupGate{LookupTable({{1, 3}}), 40})); }),
              "The associated lookup table couldn't be found.");
}

TEST(Gates, PoseidonRowPermutesItsSwappedInput) {
    CircuitBuilder builder(test::light_config());
    builder.add_gate(Gate(PoseidonGate{}));
    const CircuitData circuit = build_circuit_data(std::move(builder));

    const auto fill_row = [&](const std::vector<Fp>& input, std::uint64_t swap) {
        TargetValues values{{Target::wire(0, 24), Fp(swap)}};
        for (std::size_t i = 0; i < 12; ++i) values[Target::wire(0, i)] = input[i];
        return Claim(circuit, test::generate_witness(circuit, values));
    };
    std::vector<Fp> input;
    for (const std::uint64_t value : {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11}) input.emplace_back(value);
    const Claim swapped = fill_row(input, 1);
    EXPECT_EQ(swapped.trace.at(12, 0), Fp(0xd64e1e3efc5b8e9e));
    EXPECT_EQ(swapped.trace.at(23, 0), Fp(0x5c0a27fcb0e1459b));
    EXPECT_EQ(swapped.verdict(), "ok");

    // With equal halves the deltas are zero, so nothing but the flag's own constraint can object.
    EXPECT_EQ(fill_row(std::vector<Fp>(12), 2).verdict(), test::BROKEN_IDENTITY);
}

/// A circuit whose first row is one of `gate`, connected to nothing, and inputs for that row.
struct SingleRow {
    explicit SingleRow(const Gate& gate) : constants(test::sample_elements(gate.shape().num_constants, 1)) {
        CircuitBuilder builder(test::light_config());
        builder.add_gate(gate, constants);
        circuit = build_circuit_data(std::move(builder));
        for (const WitnessGenerator& generator : gate_generators(gate, 0, constants)) {
            for (const Target target : watched_targets(generator)) {
                const bool is_swap_flag = gate == Gate(PoseidonGate{}) && target.column() == PoseidonGate::WIRE_SWAP;
                inputs[target] = Fp(is_swap_flag ? 1 : test::sample_elements(1, target.column())[0].value() / 2);
            }
        }
    }

    std::vector<Fp> constants;
    CircuitData circuit;
    TargetValues inputs;
};

TEST(Gates, EveryWireIsConstrainedAndABrokenRowIsRefused) {
    for (const Gate& gate : std::span(CONSTRAINED_GATES).subspan(2)) {
        SCOPED_TRACE(gate.id());
        const SingleRow single(gate);
        Claim claim(single.circuit, test::generate_witness(single.circuit, single.inputs));
        test::for_each_isa([&] { EXPECT_EQ(claim.verdict(), "ok"); });

        for (std::size_t column = 0; column < gate.shape().num_wires; ++column) {
            std::vector<Fp> row = claim.trace.row(0);
            row[column] += Fp(1);
            EXPECT_THAT(constraints_of(gate, single.constants, row), testing::Contains(testing::Ne(Fp()))) << column;
        }
        claim.trace.at(gate.shape().num_wires - 1, 0) += Fp(1);
        EXPECT_EQ(claim.verdict(), test::BROKEN_IDENTITY);
    }
}

TEST(Gates, AFalseConstantOrPublicInputIsRefused) {
    CircuitBuilder builder(test::light_config());
    const Target input = builder.add_public_input();
    const Target seven = builder.constant_target(Fp(7));
    const CircuitData circuit = build_circuit_data(std::move(builder));

    EXPECT_EQ(Claim(circuit, test::force_witness(circuit, {{input, Fp(5)}, {seven, Fp(8)}})).verdict(),
              test::BROKEN_IDENTITY);
    Claim claim(circuit, test::force_witness(circuit, {{input, Fp(5)}}));
    EXPECT_EQ(claim.verdict(), "ok");
    claim.public_inputs[0] = Fp(6);
    EXPECT_EQ(claim.verdict(), test::BROKEN_IDENTITY);
}

/// Evaluates `gate`, as gate 4 of the group from 3 to 6, in a circuit, and compares with the direct evaluation.
/// Returns the number of MDS rows that this took.
std::size_t check_in_circuit_evaluation(const Gate& gate, std::size_t num_routed_wires) {
    CircuitConfig config = test::light_config();
    config.num_routed_wires = num_routed_wires;
    CircuitBuilder builder(config);
    TargetValues inputs;
    const auto new_input = [&] {
        const Target target = builder.add_virtual_target();
        inputs[target] = test::sample_elements(1, target.index())[0];
        return target;
    };
    const auto new_inputs = [&](std::size_t count, std::vector<Fp2>& values) {
        std::vector<ExtensionTarget> targets;
        while (targets.size() < count) {
            targets.push_back({new_input(), new_input()});
            values.emplace_back(inputs[targets.back()[0]], inputs[targets.back()[1]]);
        }
        return targets;
    };
    std::vector<Fp2> constants, wires, expected;
    const auto constant_targets = new_inputs(5, constants);
    const auto wire_targets = new_inputs(gate.shape().num_wires, wires);
    auto combined = new_inputs(gate.shape().num_constraints + 1, expected);
    const HashTarget hash{new_input(), new_input(), new_input(), new_input()};
    eval_filtered_circuit(builder, gate, {constant_targets, wire_targets, hash}, {4, 1, {3, 6}, 2, 1}, combined);

    const Fp2 s = constants[1];
    const Fp2 filter = (Fp2(Fp(3)) - s) * (Fp2(Fp(5)) - s) * (Fp2(Fp(0xffffffff)) - s);
    const auto direct = constraints_of<Fp2>(gate, {constants[3], constants[4]}, wires,
                                            {inputs[hash[0]], inputs[hash[1]], inputs[hash[2]], inputs[hash[3]]});
    for (std::size_t i = 0; i < direct.size(); ++i) expected[i] += filter * direct[i];

    const CircuitData circuit = build_circuit_data(std::move(builder));
    PartitionWitness witness = test::generate_witness(circuit, inputs);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(witness.get_extension(combined[i]), expected[i]) << i;
    EXPECT_EQ(Claim(circuit, std::move(witness)).verdict(), "ok");
    return std::ranges::count_if(circuit.prover_only.generators, [](const WitnessGenerator& generator) {
        return std::holds_alternative<PoseidonMdsGenerator>(generator);
    });
}

TEST(Gates, InCircuitEvaluationAgreesWithTheDirectOne) {
    for (const Gate& gate : CONSTRAINED_GATES) {
        SCOPED_TRACE(gate.id());
        EXPECT_EQ(check_in_circuit_evaluation(gate, 80), gate == Gate(PoseidonGate{}) ? 30 : 0);
    }
    EXPECT_EQ(check_in_circuit_evaluation(Gate(PoseidonGate{}), 47), 0);
    check_in_circuit_evaluation(Gate(BaseSumGate{11}), 80);
    check_in_circuit_evaluation(Gate(NoopGate{}), 80);
}

}  // namespace
}  // namespace kov::proof
