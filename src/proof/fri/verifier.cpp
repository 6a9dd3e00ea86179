#include "proof/fri/verifier.h"

#include "proof/field/fft.h"
#include "proof/fri/proof_of_work.h"
#include "proof/fri/shape.h"

namespace kov::proof {
namespace {

/// The lengths of what the caller passes along with the proof.
Result<void> validate_claim_shape(const FriInstance& instance, std::span<const FriOpenedValues> openings,
                                  const FriChallenges& challenges, std::span<const MerkleCap> initial_caps,
                                  const FriParams& params) {
    KOV_TRY(ensure_equal("initial_caps.len() == instance.oracles.len()", initial_caps.size(), instance.oracles.size()));
    for (const MerkleCap& cap : initial_caps) {
        KOV_TRY(ensure_cap_height("cap.height() == cap_height", cap, params.config.cap_height));
    }
    KOV_TRY(ensure_equal("openings.len() == instance.batches.len()", openings.size(), instance.batches.size()));
    for (std::size_t i = 0; i < openings.size(); ++i) {
        const std::vector<FriPolynomialRef>& polynomials = instance.batches[i].polynomials;
        KOV_TRY(ensure_equal("values.len() == batch.polynomials.len()", openings[i].size(), polynomials.size()));
        for (const auto [oracle, polynomial] : polynomials) {
            if (oracle >= instance.oracles.size() || polynomial >= instance.oracles[oracle].num_polys) {
                return fail("An opened polynomial was not committed.");
            }
        }
    }
    KOV_TRY(ensure_equal("betas.len() == params.reduction_arity_bits.len()", challenges.betas.size(),
                         params.reduction_arity_bits.size()));
    return ensure_equal("query_indices.len() == num_query_rounds", challenges.query_indices.size(),
                        params.config.num_query_rounds);
}

/// Which Merkle paths hold, by tree and then by round. A group of rounds has its paths hashed together, and
/// each round then looks its verdicts up at the point where it would have hashed, which keeps the order of errors.
struct PathVerdicts {
    std::vector<std::vector<bool>> initial_trees;
    std::vector<std::vector<bool>> step_trees;
};

/// `trees` holds a checker for each initial tree and then for each step's tree.
PathVerdicts check_paths(std::span<const FriQueryRound> rounds, std::span<const std::size_t> query_indices,
                         std::span<const MerkleCap> initial_caps, std::span<const MerkleCap> step_caps,
                         const FriParams& params, std::span<MerkleClaimChecker> trees) {
    PathVerdicts verdicts;
    std::vector<MerkleOpening> openings(rounds.size());
    for (std::size_t oracle = 0; oracle < initial_caps.size(); ++oracle) {
        for (std::size_t round = 0; round < rounds.size(); ++round) {
            const FriOpenedLeaf& opened = rounds[round].initial_trees_proof.evals_proofs[oracle];
            openings[round] = {opened.leaf, query_indices[round], opened.merkle_proof.siblings};
        }
        verdicts.initial_trees.push_back(trees[oracle].verify_to_cap(openings, initial_caps[oracle]));
    }

    std::vector<std::vector<Fp>> leaves(rounds.size());
    std::size_t folded_bits = 0;
    for (std::size_t step = 0; step < step_caps.size(); ++step) {
        folded_bits += params.reduction_arity_bits[step];
        for (std::size_t round = 0; round < rounds.size(); ++round) {
            const FriQueryStep& opened = rounds[round].steps[step];
            leaves[round] = flatten_ext_elements(opened.evals);
            openings[round] = {leaves[round], query_indices[round] >> folded_bits, opened.merkle_proof.siblings};
        }
        verdicts.step_trees.push_back(trees[initial_caps.size() + step].verify_to_cap(openings, step_caps[step]));
    }
    return verdicts;
}

Result<void> check_path(bool verdict) {
    if (!verdict) return fail("Invalid Merkle proof.");
    return {};
}

/// The prover's combined polynomial, rebuilt at one point from the leaves that were opened there.
class CombinedQuotient {
public:
    CombinedQuotient(const FriInstance& instance, std::span<const FriOpenedValues> openings, Fp2 alpha)
        : batches_(instance.batches) {
        for (const FriOpenedValues& values : openings) {
            while (alpha_powers_.size() <= values.size()) alpha_powers_.push_back(alpha_powers_.back() * alpha);
            reduced_openings_.push_back(reduce_with_powers(values, alpha));
        }
    }

    /// Also gives 1 / x, which the folding needs: one inversion serves x and every denominator. Nothing but a zero
    /// denominator can fail, so testing them all first keeps the error where it was.
    Result<Fp2> fri_combine_initial_evals(const FriInitialTreeProof& leaves, Fp x, Fp& inverse_x) const {
        const std::size_t count = batches_.size();
        denominators_.resize(count);
        // products_[i] is x times the norms of the first i denominators.
        products_.resize(count + 1);
        products_[0] = x;
        for (std::size_t i = 0; i < count; ++i) {
            denominators_[i] = x - batches_[i].point;
            if (denominators_[i].is_zero()) return fail("Tried to invert zero");
            products_[i + 1] = products_[i] * ext_norm(denominators_[i]);
        }
        Fp inverse = goldilocks_inverse(products_[count]);
        for (std::size_t i = count; i-- > 0;) {
            const Fp inverse_norm = inverse * products_[i];
            inverse = inverse * ext_norm(denominators_[i]);
            denominators_[i] = ext_frobenius(denominators_[i]) * inverse_norm;
        }
        inverse_x = inverse;

        Fp2 sum;
        for (std::size_t i = 0; i < count; ++i) {
            const FriPointBatch& batch = batches_[i];
            const Fp2 numerator = reduce_leaves(batch, leaves) - reduced_openings_[i];
            sum = sum * alpha_powers_[batch.polynomials.size()] + numerator * denominators_[i];
        }
        return sum;
    }

private:
    Fp2 reduce_leaves(const FriPointBatch& batch, const FriInitialTreeProof& leaves) const {
        ProductSum<Fp> c0;
        ProductSum<Fp> c1;
        for (std::size_t j = 0; j < batch.polynomials.size(); ++j) {
            const auto [oracle, polynomial] = batch.polynomials[j];
            const Fp value = leaves.evals_proofs[oracle].leaf[polynomial];
            c0.add(value, alpha_powers_[j].c0);
            c1.add(value, alpha_powers_[j].c1);
        }
        return {c0.value(), c1.value()};
    }

    std::span<const FriPointBatch> batches_;
    std::vector<Fp2> alpha_powers_{Fp(1)};
    std::vector<Fp2> reduced_openings_;
    /// Room for one round at a time; a checker serves one thread.
    mutable std::vector<Fp2> denominators_;
    mutable std::vector<Fp> products_;
};

/// One folding step: interpolates a coset's values, given in bit-reversed order, and evaluates at beta.
class CosetFold {
public:
    CosetFold(std::size_t arity_bits, Fp2 beta)
        : arity_bits_(arity_bits), beta_(beta), scale_(goldilocks_inverse_2exp(arity_bits)) {
        const Fp root = goldilocks_root_of_unity(arity_bits);
        offsets_ = collect_field_powers(root, Fp(1), std::size_t{1} << arity_bits);
        bit_reverse_in_place(offsets_);
        inverse_offsets_ = batch_inverse_field(offsets_);
    }

    std::size_t arity_bits() const { return arity_bits_; }

    /// `evals[position]` is the value at x. Neighbours lie at y and -y, so the coset is halved again and again, by
    /// 2 * (even(y^2) + beta * odd(y^2)) = (P(y) + P(-y)) + (beta / y) * (P(y) - P(-y)). That divides by points only,
    /// which are never zero, and so holds for every beta.
    Fp2 fri_coset_interpolate(Fp inverse_x, std::size_t position, std::vector<Fp2> evals) const {
        Fp2 beta_over_first_point = beta_ * (inverse_x * offsets_[position]);
        for (std::size_t pairs = evals.size() / 2; pairs > 0; pairs /= 2) {
            for (std::size_t k = 0; k < pairs; ++k) {
                const Fp2 difference = (evals[2 * k] - evals[2 * k + 1]) * inverse_offsets_[2 * k];
                evals[k] = evals[2 * k] + evals[2 * k + 1] + beta_over_first_point * difference;
            }
            beta_over_first_point *= beta_over_first_point;
        }
        return evals[0] * scale_;
    }

private:
    std::size_t arity_bits_;
    Fp2 beta_;
    Fp scale_;
    /// Each point of a coset over its first point.
    std::vector<Fp> offsets_;
    std::vector<Fp> inverse_offsets_;
};

/// What the query rounds of one well-formed proof share.
struct QueryChecker {
    const FriProof& proof;
    const FriParams& params;
    std::span<const MerkleCap> initial_caps;
    Fp domain_root;
    CombinedQuotient quotient;
    std::vector<CosetFold> folds;
    /// Kept from one group to the next; a checker serves one thread.
    mutable std::vector<MerkleClaimChecker> trees =
        std::vector<MerkleClaimChecker>(initial_caps.size() + proof.commit_phase_caps.size());

    Result<void> check_group(std::span<const FriQueryRound> group, std::span<const std::size_t> query_indices) const {
        const PathVerdicts paths =
            check_paths(group, query_indices, initial_caps, proof.commit_phase_caps, params, trees);
        for (std::size_t i = 0; i < group.size(); ++i) KOV_TRY(check_round(group[i], query_indices[i], paths, i));
        return {};
    }

    Result<void> check_round(const FriQueryRound& opened, std::size_t x_index, const PathVerdicts& paths,
                             std::size_t round) const {
        for (const std::vector<bool>& tree : paths.initial_trees) KOV_TRY(check_path(tree[round]));

        Fp x = COSET_SHIFT * exp_u64(domain_root, reverse_bits(x_index, params.lde_bits()));
        Fp inverse_x;
        Fp2 old_eval = KOV_TRY(quotient.fri_combine_initial_evals(opened.initial_trees_proof, x, inverse_x));
        for (std::size_t step = 0; step < folds.size(); ++step) {
            const std::vector<Fp2>& evals = opened.steps[step].evals;
            const std::size_t x_index_within_coset = x_index % evals.size();
            if (evals[x_index_within_coset] != old_eval) {
                return fail("Condition failed: `evals[x_index_within_coset] == old_eval`");
            }
            old_eval = folds[step].fri_coset_interpolate(inverse_x, x_index_within_coset, evals);
            KOV_TRY(check_path(paths.step_trees[step][round]));

            const std::size_t arity_bits = folds[step].arity_bits();
            x = exp_power_of_2(x, arity_bits);
            inverse_x = exp_power_of_2(inverse_x, arity_bits);
            x_index >>= arity_bits;
        }
        if (reduce_with_powers(proof.final_poly, x) != old_eval) return fail("Final polynomial evaluation is invalid.");
        return {};
    }
};

std::vector<CosetFold> folding_steps(const FriParams& params, std::span<const Fp2> betas) {
    std::vector<CosetFold> folds;
    folds.reserve(betas.size());
    for (std::size_t i = 0; i < betas.size(); ++i) folds.emplace_back(params.reduction_arity_bits[i], betas[i]);
    return folds;
}

}  // namespace

FriChallenges derive_fri_challenges(Challenger& challenger, const FriProof& proof, const FriParams& params) {
    FriChallenges challenges;
    challenges.alpha = challenger.get_extension_challenge();
    for (const MerkleCap& cap : proof.commit_phase_caps) {
        challenger.observe_cap(cap);
        challenges.betas.push_back(challenger.get_extension_challenge());
    }
    challenger.observe_ext_elements(proof.final_poly);
    challenger.observe_element(proof.pow_witness);
    challenges.pow_response = challenger.get_challenge();
    challenges.query_indices = challenger.get_indices(params.config.num_query_rounds, params.lde_size());
    return challenges;
}

Result<void> verify_fri_proof(const FriInstance& instance, std::span<const FriOpenedValues> openings,
                              const FriChallenges& challenges, std::span<const MerkleCap> initial_caps,
                              const FriProof& proof, const FriRoundSource& rounds, const FriParams& params) {
    KOV_TRY(validate_fri_proof_shape(proof, rounds, instance, params));
    KOV_TRY(validate_claim_shape(instance, openings, challenges, initial_caps, params));
    if (!meets_proof_of_work(challenges.pow_response, params.config.proof_of_work_bits)) {
        return fail("Invalid proof of work witness.");
    }
    if (rounds.count != params.config.num_query_rounds) {
        return fail("Number of query rounds does not match config.");
    }

    const QueryChecker checker{
        .proof = proof,
        .params = params,
        .initial_caps = initial_caps,
        .domain_root = goldilocks_root_of_unity(params.lde_bits()),
        .quotient = CombinedQuotient(instance, openings, challenges.alpha),
        .folds = folding_steps(params, challenges.betas),
    };
    std::vector<FriQueryRound> group;
    for (std::size_t first = 0; first < rounds.count; first += group.size()) {
        group.resize(std::min(MERKLE_LANES, rounds.count - first));
        for (std::size_t i = 0; i < group.size(); ++i) rounds.load(first + i, group[i]);
        KOV_TRY(checker.check_group(group, std::span(challenges.query_indices).subspan(first, group.size())));
    }
    return {};
}

}  // namespace kov::proof
