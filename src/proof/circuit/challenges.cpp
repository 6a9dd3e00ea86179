#include "proof/circuit/challenges.h"

namespace kov::proof {

CircuitTranscript::CircuitTranscript(const CommonCircuitData& common, const VerifierOnlyData& verifier,
                                     const FieldHash& public_inputs_hash)
    : common_(common) {
    challenger_.observe_keccak_digest(verifier.circuit_digest);
    challenger_.observe_field_hash(public_inputs_hash);
}

WireChallenges CircuitTranscript::after_wires(const MerkleCap& cap) {
    challenger_.observe_cap(cap);
    const std::size_t count = common_.config.num_challenges;
    const bool has_lookups = common_.num_lookup_polys != 0;
    // The betas, then the gammas. The lookups use those again, with as many more, four at a time.
    const std::vector<Fp> drawn = challenger_.get_challenges((has_lookups ? 4 : 2) * count);

    WireChallenges challenges;
    for (std::size_t i = 0; i < count; ++i) {
        PermutationChallenge permutation{drawn[i], drawn[count + i], common_.k_is};
        for (Fp& shift : permutation.beta_shifts) shift *= permutation.beta;
        challenges.permutations.push_back(std::move(permutation));
        if (has_lookups)
            challenges.lookups.push_back({drawn[4 * i], drawn[4 * i + 1], drawn[4 * i + 2], drawn[4 * i + 3]});
    }
    return challenges;
}

std::vector<Fp> CircuitTranscript::after_accumulators(const MerkleCap& cap) {
    challenger_.observe_cap(cap);
    return challenger_.get_challenges(common_.config.num_challenges);
}

Fp2 CircuitTranscript::after_quotient(const MerkleCap& cap) {
    challenger_.observe_cap(cap);
    return challenger_.get_extension_challenge();
}

Challenger& CircuitTranscript::after_openings(std::span<const FriOpenedValues> openings) {
    for (const FriOpenedValues& values : openings) challenger_.observe_ext_elements(values);
    return challenger_;
}

}  // namespace kov::proof
