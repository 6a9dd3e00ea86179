#include "node/consensus/chain_view.h"

#include <algorithm>
#include <utility>

#include "node/consensus/verified.h"

namespace kov::node {
namespace {

/// The mint's notes enter the tree first, wherever the mint stands in its block.
std::vector<types::NoteCommitment> added_notes(const types::Block& block) {
    std::vector<types::NoteCommitment> notes;
    for (const bool minted : {true, false}) {
        for (const types::Tx& tx : block.transactions) {
            if (tx.inputs.empty() != minted) continue;
            for (const types::Output& output : tx.outputs) notes.push_back(output.cm);
        }
    }
    return notes;
}

}  // namespace

bool ChainView::contains(const HashedBlock& block) const {
    return block.height() >= 1 && block.height() <= height() && blocks_[block.height() - 1]->id() == block.id();
}

std::span<const types::NoteRoot> ChainView::recent_roots() const {
    return std::span(roots_).last(std::min(roots_.size(), RECENT_ROOTS_WINDOW));
}

std::uint16_t ChainView::day_at(std::uint64_t time) const {
    return empty() ? 0 : chain_day(blocks_.front()->header().timestamp, time);
}

ChainContext ChainView::context() const {
    return {
        .parent = tip(),
        .spent_nullifiers = nullifiers_,
        .note_tree = note_tree_,
        .sealers = sealers_,
        .work_bits = next_work_bits(),
        .chain_origin = empty() ? std::nullopt : std::optional(blocks_.front()->header().timestamp),
        .mint_index = mint_count(),
        .recent_roots = recent_roots(),
    };
}

Result<void> ChainView::check(const HashedBlock& block, const AdmissionRules& rules, std::uint64_t now) const {
    KOV_TRY(admit_block(block, context(), rules, now));
    if (block.height() == height() + 1) return {};
    if (empty()) return fail("first block must be height 1 with an empty parent");
    return fail("height must be parent+1");
}

void ChainView::advance(SharedBlock shared) {
    const types::Block& block = shared->block();
    const types::BlockHeader& header = block.header;
    ensure(header.height == height() + 1 && header.parent_hash == tip_id(), "block does not follow the chain's tip");
    ensure(note_tree_.append_all(added_notes(block)).has_value(), "admitted notes do not fit the tree");

    for (const types::Tx& tx : block.transactions) {
        for (const types::Input& input : tx.inputs) nullifiers_.insert(input.nullifier);
    }
    if (shared->is_mined()) mined_.push_back({.timestamp = header.timestamp, .work_bits = block.work_bits});
    if (sealers_.apply(*shared)) sealer_change_heights_.push_back(header.height);
    if (const std::optional<SealSigner>& signer = shared->signer(); signer && signer->xmss_index) {
        std::uint64_t& highest = used_xmss_indices_[signer->xmss_root];
        highest = std::max(highest, *signer->xmss_index);
    }
    roots_.push_back(header.state_root);
    blocks_.push_back(std::move(shared));
}

Result<void> ChainView::append(const SharedBlock& block, const AdmissionRules& rules, std::uint64_t now) {
    KOV_TRY(check(*block, rules, now));
    advance(block);
    return {};
}

Result<void> ChainView::append(std::span<const SharedBlock> blocks, const AdmissionRules& rules, std::uint64_t now) {
    preverify_blocks(blocks);
    for (const SharedBlock& block : blocks) KOV_TRY(append(block, rules, now));
    return {};
}

std::vector<SharedBlock> ChainView::rewind(std::uint64_t kept) {
    if (kept >= height()) return {};
    const std::span<const SharedBlock> above = blocks().subspan(kept);
    std::vector<SharedBlock> removed(above.begin(), above.end());
    blocks_.resize(kept);
    roots_.resize(kept);

    std::uint64_t notes = note_tree_.size();
    for (const SharedBlock& block : removed) {
        if (block->is_mined()) mined_.pop_back();
        for (const types::Tx& tx : block->block().transactions) {
            notes -= tx.outputs.size();
            for (const types::Input& input : tx.inputs) nullifiers_.erase(input.nullifier);
        }
    }
    note_tree_.truncate(notes);
    if (std::erase_if(sealer_change_heights_, [&](std::uint64_t changed) { return changed > kept; }) > 0) {
        replay_sealers();
    }
    return removed;
}

void ChainView::replay_sealers() {
    sealers_ = {};
    for (const std::uint64_t changed : sealer_change_heights_) sealers_.apply(*blocks_[changed - 1]);
}

Result<std::vector<SharedBlock>> ChainView::switch_branch(std::uint64_t fork_height,
                                                          std::span<const SharedBlock> branch,
                                                          const AdmissionRules& rules, std::uint64_t now) {
    ensure(fork_height <= height(), "fork point lies above the tip");
    std::vector<SharedBlock> abandoned = rewind(fork_height);
    const Result<void> verdict = append(branch, rules, now);
    if (verdict) return abandoned;
    rewind(fork_height);
    for (SharedBlock& block : abandoned) advance(std::move(block));
    return fail(verdict.error());
}

Result<void> ChainView::replace(SharedBlock block) {
    if (!contains(*block)) return fail("missing block");
    SharedBlock& place = blocks_[block->height() - 1];
    place = std::move(block);
    return {};
}

}  // namespace kov::node
