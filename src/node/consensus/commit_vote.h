#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "base/result.h"
#include "crypto/xmss.h"
#include "types/ids.h"

namespace kov::node {

/// Validators vote on a block in these phases, in this order. A phase from outside may be any byte.
inline constexpr std::uint8_t PREPARE_PHASE = 0;
inline constexpr std::uint8_t LOCK_PHASE = 1;
inline constexpr std::uint8_t COMMIT_PHASE = 2;

using ValidatorId = Bytes32;

/// A validator's signed vote for a block.
struct CommitVote {
    std::uint8_t phase = 0;
    std::uint64_t view = 0;
    /// Not signed: it only says under whose key the signature must verify.
    ValidatorId validator{};
    types::BlockId block_hash;
    std::uint64_t height = 0;
    crypto::XmssSignature signature;
};

Result<void> check_vote_phase(std::uint8_t phase);

/// The 49 bytes that a validator signs: these four values in this order, the numbers little-endian.
Bytes commit_vote_message(std::uint8_t phase, std::uint64_t view, const types::BlockId& block_hash,
                          std::uint64_t height);

/// Uses up one index of `key`, unless it fails.
Result<CommitVote> sign_commit_vote(crypto::XmssKey& key, std::uint8_t phase, std::uint64_t view,
                                    const ValidatorId& validator, const types::BlockId& block_hash,
                                    std::uint64_t height);

Result<void> verify_commit_vote(const CommitVote& vote, const crypto::XmssRoot& root);

}  // namespace kov::node
