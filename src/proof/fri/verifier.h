#pragma once

#include <span>
#include <vector>

#include "base/result.h"
#include "proof/fri/challenger.h"
#include "proof/fri/instance.h"
#include "proof/fri/params.h"
#include "proof/fri/proof.h"

namespace kov::proof {

struct FriChallenges {
    /// Combines the opened polynomials.
    Fp2 alpha;
    /// One for each folding step.
    std::vector<Fp2> betas;
    Fp pow_response;
    std::vector<std::size_t> query_indices;
};

/// Replays the transcript of `prove_fri_openings`. The challenger must just have observed the opened values.
/// Safe for a proof of any shape.
FriChallenges derive_fri_challenges(Challenger& challenger, const FriProof& proof, const FriParams& params);

/// Checks, on the calling thread, that the polynomials under `initial_caps` take the values `openings` at the points of
/// `instance`. The proof, the caps and the openings may be hostile: every length is checked before it is relied on.
/// The query rounds are those of `rounds`. The error names the first check that failed.
Result<void> verify_fri_proof(const FriInstance& instance, std::span<const FriOpenedValues> openings,
                              const FriChallenges& challenges, std::span<const MerkleCap> initial_caps,
                              const FriProof& proof, const FriRoundSource& rounds, const FriParams& params);

}  // namespace kov::proof
