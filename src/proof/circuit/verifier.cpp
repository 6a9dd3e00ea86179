#include "proof/circuit/verifier.h"

#include "proof/circuit/vanishing.h"
#include "proof/fri/shape.h"
#include "proof/fri/verifier.h"

namespace kov::proof {
namespace {

Result<void> check_caps(const CircuitProof& proof, std::size_t cap_height) {
    KOV_TRY(ensure_cap_height("wires_cap.height() == cap_height", proof.wires_cap, cap_height));
    KOV_TRY(ensure_cap_height("plonk_zs_partial_products_cap.height() == cap_height",
                              proof.plonk_zs_partial_products_cap, cap_height));
    return ensure_cap_height("quotient_polys_cap.height() == cap_height", proof.quotient_polys_cap, cap_height);
}

Result<void> check_opening_lengths(const OpeningSet& openings, const CommonCircuitData& common) {
    const CircuitConfig& config = common.config;
    const struct {
        std::string_view condition;
        const std::vector<Fp2>& list;
        std::size_t length;
    } checks[] = {
        {"constants.len() == common_data.num_constants", openings.constants, common.num_constants},
        {"plonk_sigmas.len() == config.num_routed_wires", openings.plonk_sigmas, config.num_routed_wires},
        {"wires.len() == config.num_wires", openings.wires, config.num_wires},
        {"plonk_zs.len() == config.num_challenges", openings.plonk_zs, config.num_challenges},
        {"plonk_zs_next.len() == config.num_challenges", openings.plonk_zs_next, config.num_challenges},
        {"partial_products.len() == config.num_challenges * common_data.num_partial_products",
         openings.partial_products, config.num_challenges * common.num_partial_products},
        {"quotient_polys.len() == common_data.num_quotient_polys()", openings.quotient_polys,
         common.num_quotient_polys()},
        {"lookup_zs.len() == common_data.num_all_lookup_polys()", openings.lookup_zs, common.num_all_lookup_polys()},
        {"lookup_zs_next.len() == common_data.num_all_lookup_polys()", openings.lookup_zs_next,
         common.num_all_lookup_polys()},
    };
    for (const auto& check : checks) KOV_TRY(ensure_equal(check.condition, check.list.size(), check.length));
    return {};
}

/// Each vanishing polynomial must be Z_H times its quotient, whose chunks are its digits to the base X^n.
Result<void> check_identity_at_zeta(const VanishingPlan& plan, Fp2 zeta, const OpeningSet& openings) {
    const std::size_t factor = plan.common.quotient_degree_factor;
    const Fp2 zeta_pow_deg = exp_power_of_2(zeta, plan.common.degree_bits());
    const Fp2 z_h_zeta = zeta_pow_deg - Fp(1);
    const std::vector<Fp2> vanishing_polys_zeta = eval_vanishing_poly_at_zeta(plan, zeta, openings);
    for (std::size_t i = 0; i < vanishing_polys_zeta.size(); ++i) {
        const auto chunk = std::span(openings.quotient_polys).subspan(i * factor, factor);
        if (vanishing_polys_zeta[i] != z_h_zeta * reduce_with_powers(chunk, zeta_pow_deg)) {
            return fail(
                "Condition failed: `vanishing_polys_zeta[i] == z_h_zeta * reduce_with_powers(chunk, zeta_pow_deg)`");
        }
    }
    return {};
}

Result<void> verify_with_rounds(const ProofWithPublicInputs& proof_with_inputs, const FriRoundSource& rounds,
                                const VerifierOnlyData& verifier, const CommonCircuitData& common) {
    const auto& [proof, public_inputs] = proof_with_inputs;
    KOV_TRY(check_caps(proof, common.config.fri_config.cap_height));
    KOV_TRY(check_opening_lengths(proof.openings, common));
    if (public_inputs.size() != common.num_public_inputs) {
        return fail("Number of public inputs doesn't match circuit data.");
    }

    const FieldHash public_inputs_hash = poseidon_hash_no_pad(public_inputs);
    CircuitTranscript transcript(common, verifier, public_inputs_hash);
    WireChallenges wire_challenges = transcript.after_wires(proof.wires_cap);
    const std::vector<Fp> alphas = transcript.after_accumulators(proof.plonk_zs_partial_products_cap);
    const Fp2 zeta = transcript.after_quotient(proof.quotient_polys_cap);
    KOV_TRY(check_identity_at_zeta(VanishingPlan(common, public_inputs_hash, std::move(wire_challenges), alphas), zeta,
                                   proof.openings));

    const std::vector<FriOpenedValues> opened = opening_set_to_fri_openings(proof.openings);
    const FriChallenges challenges =
        derive_fri_challenges(transcript.after_openings(opened), proof.opening_proof, common.fri_params);
    const std::array caps{verifier.constants_sigmas_cap, proof.wires_cap, proof.plonk_zs_partial_products_cap,
                          proof.quotient_polys_cap};
    return verify_fri_proof(build_fri_instance(common.sizes(), zeta), opened, challenges, caps, proof.opening_proof,
                            rounds, common.fri_params);
}

}  // namespace

Result<void> verify_circuit_proof(const ProofWithPublicInputs& proof, const VerifierOnlyData& verifier,
                                  const CommonCircuitData& common) {
    return verify_with_rounds(proof, query_rounds_of(proof.proof.opening_proof), verifier, common);
}

Result<void> verify_circuit_proof(const ScannedProof& proof, const VerifierOnlyData& verifier,
                                  const CommonCircuitData& common) {
    return verify_with_rounds(proof.without_rounds, proof.query_rounds, verifier, common);
}

}  // namespace kov::proof
