#include "node/consensus/commit_vote.h"

namespace kov::node {

Result<void> check_vote_phase(std::uint8_t phase) {
    if (phase > COMMIT_PHASE) return fail("bad hs phase");
    return {};
}

Bytes commit_vote_message(std::uint8_t phase, std::uint64_t view, const types::BlockId& block_hash,
                          std::uint64_t height) {
    return concat(le_bytes(phase), le_bytes(view), block_hash, le_bytes(height));
}

Result<CommitVote> sign_commit_vote(crypto::XmssKey& key, std::uint8_t phase, std::uint64_t view,
                                    const ValidatorId& validator, const types::BlockId& block_hash,
                                    std::uint64_t height) {
    KOV_TRY(check_vote_phase(phase));
    auto signature = crypto::xmss_sign(key, commit_vote_message(phase, view, block_hash, height));
    if (!signature) return fail("{}", crypto::xmss_error_message(signature.error()));
    return CommitVote{phase, view, validator, block_hash, height, *std::move(signature)};
}

Result<void> verify_commit_vote(const CommitVote& vote, const crypto::XmssRoot& root) {
    const Bytes message = commit_vote_message(vote.phase, vote.view, vote.block_hash, vote.height);
    const auto verdict = crypto::xmss_verify(root, message, vote.signature);
    if (!verdict) return fail("{}", crypto::xmss_error_message(verdict.error()));
    return {};
}

}  // namespace kov::node
