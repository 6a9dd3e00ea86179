#pragma once

// The checks that a proof has the lengths which its circuit dictates. They come before anything indexes into it.

#include <string_view>

#include "base/result.h"
#include "proof/fri/instance.h"
#include "proof/fri/params.h"
#include "proof/fri/proof.h"

namespace kov::proof {

/// Fails with "Condition failed: `<condition>` (<found> vs <expected>)".
Result<void> ensure_equal(std::string_view condition, std::size_t found, std::size_t expected);

/// `ensure_equal` for the height of a cap. A cap whose length is no power of two has no height, and fails as well.
Result<void> ensure_cap_height(std::string_view condition, const MerkleCap& cap, std::size_t cap_height);

/// Checks every length in the proof but the number of query rounds.
Result<void> validate_fri_proof_shape(const FriProof& proof, const FriRoundSource& rounds, const FriInstance& instance,
                                      const FriParams& params);

}  // namespace kov::proof
