#pragma once

#include <array>
#include <span>
#include <vector>

#include "proof/field/extension.h"
#include "proof/fri/digest.h"
#include "proof/poseidon/poseidon.h"

namespace kov::proof {

using SpongeState = std::array<Fp, SPONGE_WIDTH>;

/// The first twelve words below p of the chain Keccak-256(state), Keccak-256(that hash) and so on.
SpongeState keccak_field_permute(const SpongeState& state);

/// The transcript that turns the prover's messages into the verifier's challenges: a duplex sponge in overwrite mode
/// over `keccak_field_permute`. Both sides must observe and draw in the same order. One serves for one proof.
class Challenger {
public:
    void observe_element(Fp element);
    void observe_ext_elements(std::span<const Fp2> elements);
    void observe_field_hash(const FieldHash& hash);
    void observe_keccak_digest(const KeccakDigest& digest);
    void observe_cap(std::span<const KeccakDigest> cap);

    Fp get_challenge();
    std::vector<Fp> get_challenges(std::size_t count);
    Fp2 get_extension_challenge();

    /// `count` challenges, each modulo `bound`.
    std::vector<std::size_t> get_indices(std::size_t count, std::size_t bound);

    /// The state with the inputs since the last permutation written over it, and how many those are (fewer than the
    /// rate). The proof-of-work search tries its nonces on copies of it.
    const SpongeState& state() const { return state_; }
    std::size_t pending_inputs() const { return pending_inputs_; }

private:
    void duplex();

    SpongeState state_{};
    std::size_t pending_inputs_ = 0;
    /// Challenges are handed out from state_[outputs_left_ - 1] downwards.
    std::size_t outputs_left_ = 0;
};

}  // namespace kov::proof
