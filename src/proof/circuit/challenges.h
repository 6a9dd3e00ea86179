#pragma once

#include <vector>

#include "proof/circuit/common_data.h"
#include "proof/fri/challenger.h"

namespace kov::proof {

/// The randomness of one repetition of the permutation argument.
struct PermutationChallenge {
    Fp beta;
    Fp gamma;
    /// beta * k_is[j] for each routed wire j.
    std::vector<Fp> beta_shifts;
};

/// The randomness of one repetition of the lookup argument.
struct LookupChallenge {
    /// Joins a pair into one value for the sums.
    Fp challenge_a;
    /// Joins a pair into one value for the running evaluation.
    Fp challenge_b;
    /// The point at which the logarithmic derivatives are compared.
    Fp challenge_alpha;
    /// The point of the running evaluation.
    Fp challenge_delta;
};

/// What is drawn once the wires are committed: one of each kind for every repetition, lookups only if there are tables.
struct WireChallenges {
    std::vector<PermutationChallenge> permutations;
    std::vector<LookupChallenge> lookups;
};

/// The order in which a circuit proof's messages are observed and its challenges drawn. Prover and verifier both go
/// through these steps, from top to bottom.
class CircuitTranscript {
public:
    CircuitTranscript(const CommonCircuitData& common, const VerifierOnlyData& verifier,
                      const FieldHash& public_inputs_hash);

    WireChallenges after_wires(const MerkleCap& cap);

    /// The alphas, which combine the constraints.
    std::vector<Fp> after_accumulators(const MerkleCap& cap);

    /// Zeta, the opening point.
    Fp2 after_quotient(const MerkleCap& cap);

    /// FRI goes on with the challenger that is returned.
    Challenger& after_openings(std::span<const FriOpenedValues> openings);

private:
    const CommonCircuitData& common_;
    Challenger challenger_;
};

}  // namespace kov::proof
