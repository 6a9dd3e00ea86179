#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "node/consensus/admission.h"

namespace kov::node {

/// A chain of admitted blocks, from height 1, with all that the next block is judged against.
///
/// Adding a block, or taking one back, costs the same at any height. A copy shares the blocks but not the state. The
/// view has no lock of its own.
class ChainView {
public:
    /// The block of height h is at position h - 1.
    std::span<const SharedBlock> blocks() const { return blocks_; }
    std::uint64_t height() const { return blocks_.size(); }
    bool empty() const { return blocks_.empty(); }
    /// Null for an empty chain.
    const HashedBlock* tip() const { return empty() ? nullptr : blocks_.back().get(); }
    /// The `parent_hash` of the next block.
    types::BlockId tip_id() const { return empty() ? types::BlockId{} : tip()->id(); }
    bool contains(const HashedBlock& block) const;

    const crypto::NoteTree& note_tree() const { return note_tree_; }
    const NullifierSet& nullifiers() const { return nullifiers_; }
    const SealerSet& sealers() const { return sealers_; }
    std::uint64_t mint_count() const { return mined_.size(); }

    /// The mode, the difficulty and the day that admission will demand of the next block.
    types::Mode next_mode() const { return empty() ? types::Mode::Baseline : tip()->header().mode; }
    std::uint32_t next_work_bits() const { return types::next_work_bits(mined_); }
    std::uint16_t day_at(std::uint64_t time) const;

    /// The highest one-time index that each XMSS^MT key has sealed a block with. A signature stays published when its
    /// block is taken back, so these never fall.
    const std::map<crypto::XmssRoot, std::uint64_t>& used_xmss_indices() const { return used_xmss_indices_; }

    /// Holds until the view changes.
    ChainContext context() const;

    /// Whether `block` may come next: admit_block(), then its height.
    Result<void> check(const HashedBlock& block, const AdmissionRules& rules, std::uint64_t now) const;

    /// Adds a block that has passed check() on this very chain. The two steps are apart so that a caller can store the
    /// block between them.
    void advance(SharedBlock block);

    /// Checks and adds blocks in order, with their seals and proofs verified on all cores. It stops at the first
    /// refusal and keeps the blocks before it.
    Result<void> append(std::span<const SharedBlock> blocks, const AdmissionRules& rules, std::uint64_t now);
    Result<void> append(const SharedBlock& block, const AdmissionRules& rules, std::uint64_t now);

    /// Takes back the blocks above `height` and gives them, oldest first.
    std::vector<SharedBlock> rewind(std::uint64_t height);

    /// Replaces the blocks above `fork_height` by `branch` and gives the ones replaced. A refusal leaves the chain as
    /// it was.
    Result<std::vector<SharedBlock>> switch_branch(std::uint64_t fork_height, std::span<const SharedBlock> branch,
                                                   const AdmissionRules& rules, std::uint64_t now);

    /// Puts another copy of a block in its place, such as one whose texts have lost their bodies. Fails with "missing
    /// block" unless the chain holds a block with that id.
    Result<void> replace(SharedBlock block);

private:
    std::span<const types::NoteRoot> recent_roots() const;
    void replay_sealers();

    std::vector<SharedBlock> blocks_;
    std::vector<types::NoteRoot> roots_;
    std::vector<types::WorkSample> mined_;
    crypto::NoteTree note_tree_;
    NullifierSet nullifiers_;
    SealerSet sealers_;
    /// The heights of the few blocks that changed `sealers_`, which are all it takes to build the set again.
    std::vector<std::uint64_t> sealer_change_heights_;
    std::map<crypto::XmssRoot, std::uint64_t> used_xmss_indices_;
};

}  // namespace kov::node
