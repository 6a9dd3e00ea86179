#include "proof/fri/shape.h"

#include <bit>

namespace kov::proof {
namespace {

Result<void> validate_initial_trees(const FriInitialTreeProof& proof, const FriInstance& instance,
                                    const FriParams& params) {
    KOV_TRY(ensure_equal("initial_trees_proof.evals_proofs.len() == instance.oracles.len()", proof.evals_proofs.size(),
                         instance.oracles.size()));
    for (std::size_t i = 0; i < instance.oracles.size(); ++i) {
        const FriOracle& oracle = instance.oracles[i];
        const FriOpenedLeaf& opened = proof.evals_proofs[i];
        KOV_TRY(ensure_equal("leaf.len() == oracle.num_polys + salt_size(oracle.blinding && params.hiding)",
                             opened.leaf.size(), oracle.num_polys + salt_size(oracle.blinding && params.hiding)));
        KOV_TRY(ensure_equal("merkle_proof.len() + cap_height == params.lde_bits()",
                             opened.merkle_proof.siblings.size() + params.config.cap_height, params.lde_bits()));
    }
    return {};
}

Result<void> validate_steps(const std::vector<FriQueryStep>& steps, const FriParams& params) {
    KOV_TRY(ensure_equal("steps.len() == params.reduction_arity_bits.len()", steps.size(),
                         params.reduction_arity_bits.size()));
    std::size_t codeword_len_bits = params.lde_bits();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::size_t arity_bits = params.reduction_arity_bits[i];
        codeword_len_bits -= arity_bits;
        KOV_TRY(ensure_equal("evals.len() == arity", steps[i].evals.size(), std::size_t{1} << arity_bits));
        KOV_TRY(ensure_equal("merkle_proof.len() + cap_height == codeword_len_bits",
                             steps[i].merkle_proof.siblings.size() + params.config.cap_height, codeword_len_bits));
    }
    return {};
}

}  // namespace

Result<void> ensure_equal(std::string_view condition, std::size_t found, std::size_t expected) {
    if (found != expected) return fail("Condition failed: `{}` ({} vs {})", condition, found, expected);
    return {};
}

Result<void> ensure_cap_height(std::string_view condition, const MerkleCap& cap, std::size_t cap_height) {
    if (!std::has_single_bit(cap.size())) return fail("Not a power of two: {}", cap.size());
    return ensure_equal(condition, log2_of_power_of_two(cap.size()), cap_height);
}

Result<void> validate_fri_proof_shape(const FriProof& proof, const FriRoundSource& rounds, const FriInstance& instance,
                                      const FriParams& params) {
    KOV_TRY(ensure_equal("commit_phase_caps.len() == params.reduction_arity_bits.len()", proof.commit_phase_caps.size(),
                         params.reduction_arity_bits.size()));
    for (const MerkleCap& cap : proof.commit_phase_caps) {
        KOV_TRY(ensure_cap_height("cap.height() == cap_height", cap, params.config.cap_height));
    }
    FriQueryRound round;
    for (std::size_t i = 0; i < rounds.count; ++i) {
        rounds.load(i, round);
        KOV_TRY(validate_initial_trees(round.initial_trees_proof, instance, params));
        KOV_TRY(validate_steps(round.steps, params));
    }
    return ensure_equal("final_poly.len() == params.final_poly_len()", proof.final_poly.size(),
                        params.final_poly_len());
}

}  // namespace kov::proof
