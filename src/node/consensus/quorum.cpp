#include "node/consensus/quorum.h"

#include <algorithm>

#include "node/consensus/verified.h"

namespace kov::node {

using types::BlockId;

std::size_t quorum_size(std::size_t validators) {
    return std::max<std::size_t>(validators - validators / 3, 1);
}

Result<BlockId> HsConsensusState::accept_proposal(const SharedBlock& block) {
    if (block->block().authority_seal.empty()) return fail("block seal missing");
    KOV_TRY(verify_block_seal(*block, {}));
    KOV_TRY(blocks_.insert(block));
    return block->id();
}

Result<void> HsConsensusState::accept_vote(const CommitVote& vote) {
    KOV_TRY(check_vote_phase(vote.phase));
    if (vote.view != view_) return fail("wrong view");
    const auto validator = validators_.find(vote.validator);
    if (validator == validators_.end()) return fail("unknown validator");
    KOV_TRY(verify_commit_vote(vote, validator->second));
    if (!blocks_.find(vote.block_hash)) return fail("unknown block");

    std::set<ValidatorId>& voters = voters_by_phase_[vote.phase][vote.block_hash];
    voters.insert(vote.validator);
    if (voters.size() >= quorum_size(validators_.size())) take_effect(vote.phase, vote.block_hash);
    return {};
}

void HsConsensusState::take_effect(std::uint8_t phase, const BlockId& block) {
    if (phase == PREPARE_PHASE) high_qc_hash_ = block;
    if (phase == COMMIT_PHASE) {
        committed_.insert(block);
    } else {
        locked_ = block;
    }
}

Result<BlockId> hs_finalize_block(HsConsensusState& state, std::span<LocalValidator> validators,
                                  const SharedBlock& block) {
    const BlockId id = KOV_TRY(state.accept_proposal(block));
    for (const std::uint8_t phase : {PREPARE_PHASE, LOCK_PHASE, COMMIT_PHASE}) {
        for (LocalValidator& validator : validators) {
            const CommitVote vote =
                KOV_TRY(sign_commit_vote(validator.key, phase, state.view(), validator.id, id, block->height()));
            KOV_TRY(state.accept_vote(vote));
        }
    }
    if (!state.is_committed(id)) return fail("commit quorum not reached");
    return id;
}

}  // namespace kov::node
