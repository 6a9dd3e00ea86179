#include "support/circuits.h"

#include "proof/circuit/prover.h"
#include "proof/circuit/verifier.h"
#include "proof/circuit/witness_generation.h"
#include "support/fakes.h"
#include "support/results.h"

namespace kov::test {

using namespace proof;

CircuitConfig light_config() {
    return {.num_wires = 135,
            .num_routed_wires = 80,
            .num_constants = 2,
            .num_challenges = 2,
            .zero_knowledge = false,
            .max_quotient_degree_factor = 8,
            .fri_config = {.reduction_strategy = ConstantArity{.arity_bits = 2, .final_poly_bits = 3},
                           .rate_bits = 3,
                           .cap_height = 1,
                           .num_query_rounds = 2}};
}

RandomElements seeded_elements(std::uint64_t seed) {
    SeededRandom source(seed);
    return must(RandomElements::draw_key(source));
}

PartitionWitness generate_witness(const CircuitData& circuit, const TargetValues& inputs) {
    PartialWitness partial;
    for (const auto& [target, value] : inputs) partial.set_target(target, value);
    RandomElements random = seeded_elements(0);
    TimingTree timing;
    return run_witness_generators(partial, circuit, random, timing);
}

PartitionWitness force_witness(const CircuitData& circuit, const TargetValues& inputs) {
    PartitionWitness witness(circuit.prover_only.representative_map);
    const auto has_value = [&](Target target) { return witness.try_get_target(target).has_value(); };
    const auto fill_gaps = [&](const auto& values) {
        for (const auto& [target, value] : values) {
            if (!has_value(target)) witness.set_target(target, value);
        }
    };
    fill_gaps(inputs);

    const auto try_to_run = [&](const WitnessGenerator& generator) {
        if (!std::ranges::all_of(watched_targets(generator), has_value)) return false;
        GeneratedValues generated;
        run_once(generator, witness, Fp(), generated);
        fill_gaps(generated);
        return true;
    };
    std::vector<WitnessGenerator> waiting = circuit.prover_only.generators;
    while (!waiting.empty()) ensure(std::erase_if(waiting, try_to_run) != 0, "an input is missing");
    return witness;
}

Claim::Claim(const CircuitData& for_circuit, PartitionWitness witness, std::uint64_t seed)
    : circuit(for_circuit), public_inputs(witness.get_targets(circuit.prover_only.public_inputs)) {
    RandomElements random = seeded_elements(seed);
    trace = complete_trace(circuit, witness, random);
}

ProofWithPublicInputs Claim::prove() const {
    RandomElements random = seeded_elements(99);
    TimingTree timing;
    return must(prove_trace(circuit, trace, public_inputs, random, timing));
}

std::string Claim::verdict() const {
    return outcome(verify_circuit_proof(prove(), circuit.verifier_only, circuit.common));
}

}  // namespace kov::test
