#pragma once

#include <functional>
#include <vector>

#include "proof/field/extension.h"
#include "proof/fri/merkle_tree.h"

namespace kov::proof {

/// A whole leaf of a committed batch, salt included, with its path.
struct FriOpenedLeaf {
    std::vector<Fp> leaf;
    MerkleProof merkle_proof;

    friend bool operator==(const FriOpenedLeaf&, const FriOpenedLeaf&) = default;
};

struct FriInitialTreeProof {
    /// One for each oracle.
    std::vector<FriOpenedLeaf> evals_proofs;

    friend bool operator==(const FriInitialTreeProof&, const FriInitialTreeProof&) = default;
};

/// The values of a codeword that one folding step turns into one, with their path.
struct FriQueryStep {
    std::vector<Fp2> evals;
    MerkleProof merkle_proof;

    friend bool operator==(const FriQueryStep&, const FriQueryStep&) = default;
};

struct FriQueryRound {
    FriInitialTreeProof initial_trees_proof;
    std::vector<FriQueryStep> steps;

    friend bool operator==(const FriQueryRound&, const FriQueryRound&) = default;
};

/// Shows that committed polynomials take their opened values, by a low-degree test of one combined quotient.
struct FriProof {
    std::vector<MerkleCap> commit_phase_caps;
    std::vector<FriQueryRound> query_rounds;
    /// Coefficients, the constant term first.
    std::vector<Fp2> final_poly;
    Fp pow_witness;

    friend bool operator==(const FriProof&, const FriProof&) = default;
};

/// How a verifier gets at the query rounds, which are nearly all of a proof. It holds only a few at a time, so a proof
/// that arrives as bytes never needs memory for a second copy of itself.
struct FriRoundSource {
    std::size_t count = 0;
    /// Overwrites `round` and reuses its memory. It may be asked twice for one index, and must give the same round.
    std::function<void(std::size_t index, FriQueryRound& round)> load;
};

/// The rounds that `proof` holds itself. It must outlive the source.
inline FriRoundSource query_rounds_of(const FriProof& proof) {
    return {proof.query_rounds.size(),
            [&proof](std::size_t index, FriQueryRound& round) { round = proof.query_rounds[index]; }};
}

}  // namespace kov::proof
