#pragma once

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

}  // namespace kov::proof
