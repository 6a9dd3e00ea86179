#include <functional>

#include "base/hex.h"
#include "proof/field/fft.h"
#include "proof/fri/prover.h"
#include "proof/fri/verifier.h"
#include "support/field_samples.h"
#include "support/variants.h"

namespace kov::proof {
namespace {

/// Two batches of sample polynomials, all opened at one point and two of them also at a second, with the proof.
struct Opening {
    FriParams params;
    FriInstance instance;
    std::vector<MerkleCap> caps;
    std::vector<FriOpenedValues> values;
    FriProof proof;
    FriChallenges challenges;

    std::string verdict() const {
        const Result<void> result =
            verify_fri_proof(instance, values, challenges, caps, proof, query_rounds_of(proof), params);
        return result ? "accepted" : result.error().message();
    }
};

Opening open_samples(std::size_t degree_bits, std::vector<std::size_t> arity_bits, RandomElements* salt = nullptr) {
    Opening opening;
    const FriConfig config{FixedArities{std::move(arity_bits)}, 2, 1, 11, 10};
    opening.params = fri_params_for_degree(config, degree_bits, salt != nullptr);
    opening.instance.oracles = {{3, false}, {18, true}};

    TimingTree timing;
    const std::size_t n = std::size_t{1} << degree_bits;
    const PolynomialBatch first = commit_polynomial_coeffs(test::sample_matrix(3, n, 0), {2, 1}, timing);
    const PolynomialBatch second = commit_polynomial_coeffs(test::sample_matrix(18, n, 10), {2, 1, salt}, timing);
    const PolynomialBatch* const oracles[] = {&first, &second};
    opening.caps = {first.tree.cap(), second.tree.cap()};

    Challenger prover;
    for (const MerkleCap& cap : opening.caps) prover.observe_cap(cap);
    const Fp2 zeta = prover.get_extension_challenge();
    opening.instance.batches = {{zeta, {{0, 0}, {0, 1}, {0, 2}}},
                                {zeta * goldilocks_root_of_unity(degree_bits), {{1, 0}, {1, 1}}}};
    for (std::size_t i = 0; i < 18; ++i) opening.instance.batches[0].polynomials.push_back({1, i});
    for (const FriPointBatch& batch : opening.instance.batches) {
        FriOpenedValues& values = opening.values.emplace_back();
        for (const auto [oracle, polynomial] : batch.polynomials) {
            values.push_back(evaluate_polynomials_at(std::array{oracles[oracle]}, batch.point).front()[polynomial]);
        }
        prover.observe_ext_elements(values);
    }

    Challenger verifier = prover;
    opening.proof = prove_fri_openings(opening.instance.batches, oracles, prover, opening.params, timing);
    opening.challenges = derive_fri_challenges(verifier, opening.proof, opening.params);
    return opening;
}

// The expected values are those of a model in Python that evaluates every polynomial point by point.
TEST(Fri, TranscriptAgreesWithAPlainModel) {
    test::for_each_isa([] {
        const Opening opening = open_samples(6, {3, 2});
        EXPECT_EQ(to_hex(opening.caps[1][1].bytes), "31bb49d8f099ae4b2a96496b8880d312aedced6c75a0ad4369");
        EXPECT_EQ(to_hex(opening.proof.commit_phase_caps[1][0].bytes),
                  "7ff3fc3bd8e8414c432e74b5e14242ef86c9f2d6bcfe6ae087");
        EXPECT_EQ(opening.proof.final_poly[1], Fp2(Fp(0x4ded37888c0e8225), Fp(0x30e828e8841342c0)));
        EXPECT_EQ(opening.proof.pow_witness, Fp(3258));
        EXPECT_EQ(opening.challenges.query_indices,
                  (std::vector<std::size_t>{76, 205, 204, 24, 175, 108, 146, 106, 3, 227, 169}));
        EXPECT_EQ(opening.verdict(), "accepted");
    });
}

TEST(Fri, HonestProofsOfEveryShapeAreAccepted) {
    RandomElements salt = RandomElements::draw_key(platform::system_random()).value();
    EXPECT_EQ(open_samples(0, {}).verdict(), "accepted");
    EXPECT_EQ(open_samples(3, {}, &salt).verdict(), "accepted");
    EXPECT_EQ(open_samples(5, {1, 4}).verdict(), "accepted");
    EXPECT_EQ(open_samples(10, {3, 3, 3}, &salt).verdict(), "accepted");
}

TEST(Fri, SaltHidesEqualPolynomials) {
    RandomElements salt = RandomElements::draw_key(platform::system_random()).value();
    const Opening first = open_samples(4, {2}, &salt);
    const Opening second = open_samples(4, {2}, &salt);
    EXPECT_EQ(first.caps[0], second.caps[0]);
    EXPECT_NE(first.caps[1], second.caps[1]);
    EXPECT_EQ(first.proof.query_rounds[0].initial_trees_proof.evals_proofs[1].leaf.size(), 18U + 4);
}

// The challenges stay those of the honest proof, so that each fault reaches the one check that is meant to catch it.
TEST(Fri, EachCheckFires) {
    const auto leaves = [](Opening& o) -> auto& {
        return o.proof.query_rounds.back().initial_trees_proof.evals_proofs;
    };
    const auto steps = [](Opening& o) -> auto& { return o.proof.query_rounds.back().steps; };
    const std::string bad_path = "Invalid Merkle proof.";
    const std::string bad_fold = "Condition failed: `evals[x_index_within_coset] == old_eval`";
    const std::string bad_final = "Final polynomial evaluation is invalid.";
    const std::vector<std::pair<std::function<void(Opening&)>, std::string>> faults{
        {[](Opening& o) { o.proof.commit_phase_caps.pop_back(); }, "reduction_arity_bits.len()` (1 vs 2)"},
        {[](Opening& o) { o.proof.commit_phase_caps[1].clear(); }, "Not a power of two: 0"},
        {[](Opening& o) { o.proof.commit_phase_caps[1].resize(4); }, "`cap.height() == cap_height` (2 vs 1)"},
        {[&](Opening& o) { leaves(o).pop_back(); }, "instance.oracles.len()` (1 vs 2)"},
        {[&](Opening& o) { leaves(o)[1].leaf.pop_back(); }, "params.hiding)` (17 vs 18)"},
        {[&](Opening& o) { leaves(o)[1].merkle_proof.siblings.resize(255); }, "params.lde_bits()` (256 vs 8)"},
        {[&](Opening& o) { steps(o).pop_back(); }, "`steps.len() == params.reduction_arity_bits.len()` (1 vs 2)"},
        {[&](Opening& o) { steps(o)[0].evals.resize(4); }, "Condition failed: `evals.len() == arity` (4 vs 8)"},
        {[&](Opening& o) { steps(o)[1].merkle_proof.siblings.clear(); }, "codeword_len_bits` (1 vs 3)"},
        {[](Opening& o) { o.proof.final_poly.emplace_back(); }, "params.final_poly_len()` (3 vs 2)"},
        {[](Opening& o) { o.caps.pop_back(); }, "`initial_caps.len() == instance.oracles.len()` (1 vs 2)"},
        {[](Opening& o) { o.caps[0].pop_back(); }, "`cap.height() == cap_height` (0 vs 1)"},
        {[](Opening& o) { o.values[1].pop_back(); }, "batch.polynomials.len()` (1 vs 2)"},
        {[](Opening& o) { o.challenges.pow_response = Fp((1ULL << 54) - 1); }, "accepted"},
        {[](Opening& o) { o.challenges.pow_response = Fp(1ULL << 54); }, "Invalid proof of work witness."},
        {[](Opening& o) { o.proof.query_rounds.pop_back(); }, "Number of query rounds does not match config."},
        {[&](Opening& o) { leaves(o)[0].leaf[2] += Fp(1); }, bad_path},
        {[&](Opening& o) { leaves(o)[1].merkle_proof.siblings[6].bytes[0] ^= 1; }, bad_path},
        {[&](Opening& o) { steps(o)[1].merkle_proof.siblings[0].bytes[24] ^= 1; }, bad_path},
        {[&](Opening& o) { steps(o)[0].evals[(o.challenges.query_indices.back() + 1) % 8].c1 += Fp(1); }, bad_path},
        {[&](Opening& o) { steps(o)[0].evals[o.challenges.query_indices.back() % 8].c1 += Fp(1); }, bad_fold},
        {[](Opening& o) { o.values[0].back().c1 += Fp(1); }, bad_fold},
        {[](Opening& o) { o.values[1].front().c0 += Fp(1); }, bad_fold},
        {[](Opening& o) { o.challenges.betas[0].c0 += Fp(1); }, bad_fold},
        {[](Opening& o) { o.challenges.betas[1].c0 += Fp(1); }, bad_final},
        {[](Opening& o) { o.proof.final_poly.back().c1 += Fp(1); }, bad_final},
        {[](Opening& o) {
             const std::size_t exponent = reverse_bits(o.challenges.query_indices[0], 8);
             o.instance.batches[1].point = COSET_SHIFT * exp_u64(goldilocks_root_of_unity(8), exponent);
         },
         "Tried to invert zero"},
    };

    const Opening honest = open_samples(6, {3, 2});
    for (const auto& [fault, text] : faults) {
        Opening changed = honest;
        fault(changed);
        EXPECT_TRUE(changed.verdict().ends_with(text)) << changed.verdict() << " should end with " << text;
    }
}

}  // namespace
}  // namespace kov::proof
