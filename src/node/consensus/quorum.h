#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "node/consensus/block_map.h"
#include "node/consensus/commit_vote.h"

namespace kov::node {

/// How many of this many validators must agree: two thirds, rounded up, and at least one.
std::size_t quorum_size(std::size_t validators);

/// Counts the validators' votes on proposed blocks. Each phase is counted apart from the others, and the view never
/// changes. Whatever is refused leaves the state as it was. It has no lock of its own.
class HsConsensusState {
public:
    /// For use before the first vote. A known id gets the new root.
    void register_validator(const ValidatorId& id, const crypto::XmssRoot& root) { validators_[id] = root; }

    /// Opens a block for votes. It must link to the proposals before it and bear a valid seal, but anyone's will do.
    Result<types::BlockId> accept_proposal(const SharedBlock& block);

    /// A validator counts once for a block and a phase, however often it votes. Success does not mean a quorum.
    Result<void> accept_vote(const CommitVote& vote);

    std::uint64_t view() const { return view_; }
    /// The latest block with a quorum in the prepare phase.
    const std::optional<types::BlockId>& high_qc_hash() const { return high_qc_hash_; }
    /// The latest block with a quorum in the prepare or the lock phase.
    const std::optional<types::BlockId>& locked() const { return locked_; }
    bool is_committed(const types::BlockId& block) const { return committed_.contains(block); }

private:
    void take_effect(std::uint8_t phase, const types::BlockId& block);

    std::uint64_t view_ = 0;
    std::map<ValidatorId, crypto::XmssRoot> validators_;
    BlockMap blocks_;
    std::array<std::map<types::BlockId, std::set<ValidatorId>>, COMMIT_PHASE + 1> voters_by_phase_;
    std::set<types::BlockId> committed_;
    std::optional<types::BlockId> high_qc_hash_;
    std::optional<types::BlockId> locked_;
};

/// A validator whose key this process holds.
struct LocalValidator {
    ValidatorId id;
    crypto::XmssKey key;
};

/// Proposes `block` and has every validator vote for it in each phase. Fails unless that commits it.
Result<types::BlockId> hs_finalize_block(HsConsensusState& state, std::span<LocalValidator> validators,
                                         const SharedBlock& block);

}  // namespace kov::node
