#include "proof/circuit/prover.h"

#include <optional>

#include "base/parallel.h"
#include "proof/circuit/lookup_argument.h"
#include "proof/circuit/partial_products.h"
#include "proof/circuit/witness_generation.h"
#include "proof/fri/prover.h"

namespace kov::proof {
namespace {

/// The four batches that a proof opens, in FRI's order.
struct Oracles {
    const PolynomialBatch& constants_sigmas;
    const PolynomialBatch& wires;
    const PolynomialBatch& accumulators;
    const PolynomialBatch& quotient;
};

FieldMatrix compute_accumulators(const CircuitData& circuit, const FieldMatrix& trace, const WireChallenges& challenges,
                                 TimingTree& timing) {
    FieldMatrix accumulators(circuit.common.num_accumulator_polys(), trace.rows());
    timed(timing, "compute partial products",
          [&] { permutation_partial_products(circuit, trace, challenges.permutations, accumulators); });
    for (std::size_t i = 0; i < challenges.lookups.size(); ++i) {
        compute_lookup_polynomials(circuit, trace, challenges.lookups[i], i, accumulators);
    }
    return accumulators;
}

PolynomialBatch commit_to_quotient(const CircuitData& circuit, const VanishingPlan& plan, const PolynomialBatch& wires,
                                   const PolynomialBatch& accumulators, const CommitOptions& options,
                                   TimingTree& timing) {
    const ProverOnlyData& prover = circuit.prover_only;
    const FieldMatrix quotients = timed(timing, "compute quotient polys", [&] {
        return compute_quotient_polynomials(plan, prover.quotient_domain, prover.constants_sigmas_commitment, wires,
                                            accumulators);
    });
    FieldMatrix chunks =
        timed(timing, "split up quotient polys", [&] { return split_quotient_polynomials(quotients, circuit.common); });
    return timed(timing, "commit to quotient polys",
                 [&] { return commit_polynomial_coeffs(std::move(chunks), options, timing); });
}

OpeningSet open_at(Fp2 zeta, const Oracles& oracles, const CommonCircuitData& common) {
    const Fp2 next_zeta = zeta * goldilocks_root_of_unity(common.degree_bits());
    const std::array at_zeta{&oracles.constants_sigmas, &oracles.accumulators, &oracles.wires, &oracles.quotient};
    std::vector<std::vector<Fp2>> values = evaluate_polynomials_at(at_zeta, zeta);
    const std::array at_next_zeta{&oracles.accumulators};
    const std::vector<Fp2> next = std::move(evaluate_polynomials_at(at_next_zeta, next_zeta).front());
    const std::vector<Fp2>& fixed = values[0];
    const std::vector<Fp2>& local = values[1];
    const auto slice = [](std::span<const Fp2> values, std::size_t begin, std::size_t end) {
        return std::vector<Fp2>(values.data() + begin, values.data() + end);
    };
    const std::size_t partials = common.first_partial_product(0);
    const std::size_t lookups = common.first_lookup_poly(0);
    return {.constants = slice(fixed, 0, common.num_constants),
            .plonk_sigmas = slice(fixed, common.num_constants, fixed.size()),
            .wires = std::move(values[2]),
            .plonk_zs = slice(local, 0, partials),
            .plonk_zs_next = slice(next, 0, partials),
            .partial_products = slice(local, partials, lookups),
            .quotient_polys = std::move(values[3]),
            .lookup_zs = slice(local, lookups, local.size()),
            .lookup_zs_next = slice(next, lookups, next.size())};
}

Result<CircuitProof> prove_openings(const Oracles& oracles, const CommonCircuitData& common,
                                    CircuitTranscript& transcript, TimingTree& timing) {
    const Fp2 zeta = transcript.after_quotient(oracles.quotient.tree.cap());
    // The openings would be a row of the trace.
    if (exp_power_of_2(zeta, common.degree_bits()) == Fp2(Fp(1))) return fail("Opening point is in the subgroup.");

    OpeningSet openings =
        timed(timing, "construct the opening set, including lookups", [&] { return open_at(zeta, oracles, common); });
    Challenger& challenger = transcript.after_openings(opening_set_to_fri_openings(openings));
    const std::array batches{&oracles.constants_sigmas, &oracles.wires, &oracles.accumulators, &oracles.quotient};
    FriProof opening_proof = timed(timing, "compute opening proofs", [&] {
        return prove_fri_openings(build_fri_instance(common.sizes(), zeta).batches, batches, challenger,
                                  common.fri_params, timing);
    });
    return CircuitProof{oracles.wires.tree.cap(), oracles.accumulators.tree.cap(), oracles.quotient.tree.cap(),
                        std::move(openings), std::move(opening_proof)};
}

FieldMatrix empty_trace(const CircuitData& circuit) {
    return FieldMatrix(circuit.common.config.num_wires, circuit.common.degree());
}

/// The trace's rows from the witness, the lookups' bookkeeping included; the blinding rows are apart.
void write_witness_rows(const CircuitData& circuit, PartitionWitness& witness, FieldMatrix& trace) {
    set_lookup_wires(circuit, witness);
    witness.write_rows(trace);
}

void write_blinding_rows(const CircuitData& circuit, FieldMatrix& trace, RandomElements& random) {
    fill_blinding_rows(trace, circuit.prover_only.blinding, circuit.common.config.num_routed_wires, random);
}

}  // namespace

FieldMatrix complete_trace(const CircuitData& circuit, PartitionWitness& witness, RandomElements& random) {
    FieldMatrix trace = empty_trace(circuit);
    write_witness_rows(circuit, witness, trace);
    write_blinding_rows(circuit, trace, random);
    return trace;
}

Result<ProofWithPublicInputs> prove_trace(const CircuitData& circuit, const FieldMatrix& trace,
                                          std::vector<Fp> public_inputs, RandomElements& random, TimingTree& timing) {
    const CommonCircuitData& common = circuit.common;
    ensure(trace.columns() == common.config.num_wires && trace.rows() == common.degree(),
           "the trace does not have the circuit's size");
    const CommitOptions options{.rate_bits = common.config.fri_config.rate_bits,
                                .cap_height = common.config.fri_config.cap_height,
                                .salt = common.config.zero_knowledge ? &random : nullptr};
    const FieldHash public_inputs_hash = poseidon_hash_no_pad(public_inputs);
    CircuitTranscript transcript(common, circuit.verifier_only, public_inputs_hash);

    const PolynomialBatch wires =
        timed(timing, "compute wires commitment", [&] { return commit_polynomial_values(trace, options, timing); });
    WireChallenges challenges = transcript.after_wires(wires.tree.cap());

    const FieldMatrix accumulator_values = compute_accumulators(circuit, trace, challenges, timing);
    const PolynomialBatch accumulators =
        timed(timing, "commit to partial products, Z's and, if any, lookup polynomials",
              [&] { return commit_polynomial_values(accumulator_values, options, timing); });
    const std::vector<Fp> alphas = transcript.after_accumulators(accumulators.tree.cap());

    const VanishingPlan plan(common, public_inputs_hash, std::move(challenges), alphas);
    const PolynomialBatch quotient = commit_to_quotient(circuit, plan, wires, accumulators, options, timing);

    const Oracles oracles{circuit.prover_only.constants_sigmas_commitment, wires, accumulators, quotient};
    CircuitProof proof = KOV_TRY(prove_openings(oracles, common, transcript, timing));
    return ProofWithPublicInputs{std::move(proof), std::move(public_inputs)};
}

Result<ProofWithPublicInputs> prove_circuit(const CircuitData& circuit, const PartialWitness& inputs,
                                            RandomElements& random, TimingTree& timing) {
    // The streams are drawn in the order of `run_witness_generators` and `complete_trace`, so the proof is theirs.
    const SecretVector<Fp> generator_values = draw_generator_values(circuit, random);
    FieldMatrix trace = empty_trace(circuit);
    std::optional<PartitionWitness> witness;
    // The blinding rows need no witness: the other cores draw them while one runs the generators, which is serial.
    parallel_for(2, [&](std::size_t task) {
        if (task == 1) return write_blinding_rows(circuit, trace, random);
        witness.emplace(run_witness_generators(inputs, circuit, generator_values, timing));
        timed(timing, "compute full witness", [&] { write_witness_rows(circuit, *witness, trace); });
    });
    return prove_trace(circuit, trace, witness->get_targets(circuit.prover_only.public_inputs), random, timing);
}

}  // namespace kov::proof
