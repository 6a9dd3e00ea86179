#include <gmock/gmock.h>

#include "base/parallel.h"
#include "proof/circuit/lookup_terms.h"
#include "proof/circuit/prover.h"
#include "proof/circuit/verifier.h"
#include "proof/circuit/witness_generation.h"
#include "support/circuits.h"
#include "support/field_samples.h"
#include "support/results.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

using test::BROKEN_IDENTITY;
using test::Claim;
using test::light_config;
using test::outcome;

/// Takes 3 through x -> x^2 + x, one slot for each step.
struct Chain {
    explicit Chain(const CircuitConfig& config, bool public_result = true) {
        CircuitBuilder builder(config);
        start = builder.add_virtual_target();
        Target x = start;
        for (int step = 0; step < 100; ++step) x = builder.arithmetic(Fp(1), x, x, x);
        if (public_result) builder.register_public_input(x);
        circuit = build_circuit_data(std::move(builder));
    }

    Claim claim() const { return Claim(circuit, test::generate_witness(circuit, {{start, Fp(3)}})); }

    Target start;
    CircuitData circuit;
};

TEST(CircuitProof, HoldsUnderOtherConfigurations) {
    void (*const changes[])(CircuitConfig&) = {
        [](CircuitConfig& c) { c.zero_knowledge = true; },
        [](CircuitConfig& c) { c.use_base_arithmetic_gate = false; },
        [](CircuitConfig& c) { c.num_challenges = 3, c.num_routed_wires = 30; },
        [](CircuitConfig& c) { c.max_quotient_degree_factor = 7, c.fri_config.rate_bits = 4; },
        [](CircuitConfig& c) { c.fri_config.reduction_strategy = FixedArities{{1, 2}}; },
        [](CircuitConfig& c) { c.fri_config.reduction_strategy = MinimumSize{}; },
    };
    for (const auto change : changes) {
        CircuitConfig config = light_config();
        change(config);
        const Chain chain(config);
        const Claim claim = chain.claim();
        const ProofWithPublicInputs proof = claim.prove();
        EXPECT_EQ(outcome(verify_circuit_proof(proof, chain.circuit.verifier_only, chain.circuit.common)), "ok");
        test::for_each_isa([&] { EXPECT_TRUE(claim.prove() == proof); });

        Bytes bytes;
        write_proof(bytes, proof, chain.circuit.common);
        ByteReader reader(bytes);
        EXPECT_TRUE(read_proof(reader, chain.circuit.common) == proof);
        EXPECT_TRUE(reader.at_end());
    }
}

TEST(CircuitProof, DrawsItsRandomnessInTheOrderOfItsSteps) {
    CircuitConfig config = light_config();
    config.zero_knowledge = true;
    const Chain chain(config);
    PartialWitness inputs;
    inputs.set_target(chain.start, Fp(3));
    TimingTree timing;

    RandomElements by_steps = test::seeded_elements(5);
    PartitionWitness witness = run_witness_generators(inputs, chain.circuit, by_steps, timing);
    const FieldMatrix trace = complete_trace(chain.circuit, witness, by_steps);
    const ProofWithPublicInputs proof = test::must(prove_trace(
        chain.circuit, trace, witness.get_targets(chain.circuit.prover_only.public_inputs), by_steps, timing));
    for (const std::size_t threads : {1, 4}) {
        const WorkerLimit limit(threads);
        RandomElements at_once = test::seeded_elements(5);
        EXPECT_TRUE(test::must(prove_circuit(chain.circuit, inputs, at_once, timing)) == proof) << threads;
    }
}

TEST(CircuitProof, ABrokenCopyIsRefused) {
    const Chain chain(light_config());
    Claim claim = chain.claim();
    // 2 * 5 + 2 is also 12: the first slot still holds, but its three operands are no longer one value.
    claim.trace.at(0, 0) = claim.trace.at(2, 0) = Fp(2);
    claim.trace.at(1, 0) = Fp(5);
    EXPECT_EQ(claim.verdict(), BROKEN_IDENTITY);
}

TEST(CircuitProof, AQuotientWithARestStopsTheProver) {
    CircuitConfig config = light_config();
    config.max_quotient_degree_factor = 5;
    const Chain chain(config, false);
    Claim claim = chain.claim();
    EXPECT_EQ(claim.verdict(), "ok");
    claim.trace.at(3, 0) += Fp(1);
    EXPECT_THAT(test::panic_text([&] { return claim.prove(); }), testing::StartsWith("Quotient has failed"));
}

TEST(CircuitProof, AsManyRoutedWiresAsTheQuotientDegreeStopTheProver) {
    CircuitConfig config = light_config();
    config.max_quotient_degree_factor = config.num_routed_wires;
    // The quotient's cosets must fit in the extension: 128 for 80 of them.
    config.fri_config.rate_bits = 7;
    const Chain chain(config);
    EXPECT_EQ(test::panic_text([&] { return chain.claim().prove(); }),
              "When the number of routed wires is smaller that the degree, we should change the logic to avoid "
              "computing partial products.");
}

TEST(CircuitProof, EveryLengthIsCheckedBeforeItIsUsed) {
    const Chain chain(light_config());
    const ProofWithPublicInputs valid = chain.claim().prove();
    const auto verdict = [&](auto change) {
        ProofWithPublicInputs proof = valid;
        change(proof);
        return outcome(verify_circuit_proof(proof, chain.circuit.verifier_only, chain.circuit.common));
    };
    EXPECT_EQ(verdict([](auto& p) { p.proof.wires_cap.pop_back(); }),
              "Condition failed: `wires_cap.height() == cap_height` (0 vs 1)");
    EXPECT_EQ(verdict([](auto& p) { p.proof.openings.wires.pop_back(), p.public_inputs.clear(); }),
              "Condition failed: `wires.len() == config.num_wires` (134 vs 135)");
    EXPECT_EQ(verdict([](auto& p) { p.public_inputs.clear(); }), "Number of public inputs doesn't match circuit data.");

    for (const auto cap : {&CircuitProof::plonk_zs_partial_products_cap, &CircuitProof::quotient_polys_cap}) {
        EXPECT_THAT(verdict([&](auto& p) { (p.proof.*cap).resize(4); }), testing::HasSubstr("_cap.height()"));
    }
    for (const auto list : {&OpeningSet::constants, &OpeningSet::plonk_sigmas, &OpeningSet::plonk_zs,
                            &OpeningSet::plonk_zs_next, &OpeningSet::partial_products, &OpeningSet::quotient_polys,
                            &OpeningSet::lookup_zs, &OpeningSet::lookup_zs_next}) {
        EXPECT_THAT(verdict([&](auto& p) { (p.proof.openings.*list).emplace_back(); }),
                    testing::HasSubstr(".len() =="));
    }
}

/// 45 lookups into 60 squares, which takes several rows of each kind, and one into a second table, which is
/// unordered and has an input twice.
struct Lookups {
    Lookups() {
        std::vector<LookupTable::Entry> squares;
        for (std::uint16_t i = 0; i < 60; ++i) squares.push_back({i, static_cast<std::uint16_t>(i * i)});
        CircuitBuilder builder(light_config());
        builder.add_lookup_table(LookupTable(squares));
        builder.add_lookup_table(LookupTable({{0, 5}, {1, 6}, {9, 2}, {9, 7}}));
        for (std::uint64_t i = 0; i < 46; ++i) {
            last_input = builder.add_virtual_target();
            inputs[last_input] = Fp(i < 45 ? 20 + i % 40 : 9);
            outputs.push_back(builder.add_lookup(last_input, i / 45));
        }
        circuit = build_circuit_data(std::move(builder));
    }

    test::TargetValues inputs;
    Target last_input;
    std::vector<Target> outputs;
    CircuitData circuit;
};

TEST(Lookups, ProveThePairsOfTheirTables) {
    Lookups l;
    const PartitionWitness witness = test::generate_witness(l.circuit, l.inputs);
    EXPECT_EQ(witness.get_target(l.outputs[39]), Fp(59 * 59));
    EXPECT_EQ(witness.get_target(l.outputs[45]), Fp(2));
    EXPECT_EQ(l.circuit.common.num_lookup_polys, 7);
    const Claim claim(l.circuit, witness);
    test::for_each_isa([&] { EXPECT_EQ(claim.verdict(), "ok"); });

    l.inputs[l.last_input] = Fp(4);
    EXPECT_EQ(test::panic_text([&] { return test::generate_witness(l.circuit, l.inputs); }),
              "Incorrect input value provided");
}

TEST(Lookups, AFalsePairIsRefusedEvenWhenTheTableRowsAgree) {
    Lookups l;
    l.inputs[l.outputs[45]] = Fp(3);
    Claim claim(l.circuit, test::force_witness(l.circuit, l.inputs));
    EXPECT_EQ(claim.verdict(), BROKEN_IDENTITY);

    Fp& listed = claim.trace.at(LookupTableGate::wire_output(2), l.circuit.prover_only.lookup_rows[1].first_lut_gate);
    ASSERT_EQ(listed, Fp(2));
    listed = Fp(3);
    claim.trace.at(LookupTableGate::wire_multiplicity(2), l.circuit.prover_only.lookup_rows[1].first_lut_gate) = Fp(1);
    EXPECT_EQ(claim.verdict(), BROKEN_IDENTITY);
}

TEST(Lookups, TheZerosAfterATableAreNoPairOfIt) {
    Lookups l;
    l.inputs[l.last_input] = l.inputs[l.outputs[45]] = Fp();
    Claim claim(l.circuit, test::force_witness(l.circuit, l.inputs));
    const std::size_t row = l.circuit.prover_only.lookup_rows[1].last_lut_gate;
    for (const std::size_t slot : {4, 25}) {
        Fp& multiplicity = claim.trace.at(LookupTableGate::wire_multiplicity(slot), row);
        multiplicity = Fp(1);
        EXPECT_EQ(claim.verdict(), BROKEN_IDENTITY);
        multiplicity = Fp();
    }
}

TEST(Lookups, TheRunningSumCannotStartFromAChosenValue) {
    const Lookups l;
    const LookupShape shape(l.circuit.common);
    const LookupChallenge challenge;
    const std::vector<Fp> wires(80), next(7), table_values(2);
    std::vector<Fp> selectors(6), local(7), terms(18);
    selectors[INITIAL_ROW] = Fp(1);
    local.back() = Fp(5);

    ConstraintSink<Fp> sink(terms);
    lookup_constraint_terms<Fp>({shape, challenge, wires}, selectors, local, next, table_values, sink);
    EXPECT_THAT(terms, testing::Contains(Fp(5)));
}

}  // namespace
}  // namespace kov::proof
