#include "node/local_commit.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "crypto/note_container.h"
#include "node/node_error.h"
#include "node/node_files.h"
#include "node/spend_queue.h"
#include "node/text_removal.h"

namespace kov::node {
namespace {

Result<void> check_three_locks(const types::Block& block) {
    for (const types::Tx& tx : block.transactions) {
        for (const types::Output& output : tx.outputs) {
            if (!crypto::has_ko3_magic(output.enc.ciphertext)) {
                return fail(consensus_error("note is not sealed with all three locks"));
            }
        }
    }
    return {};
}

Result<void> check_no_text_returns(const NodeState& node, const types::Block& block) {
    for (const types::SealedText& text : block.texts) {
        const bool names_a_body = !text.enc.ciphertext.empty() || types::has_body_hash(text);
        if (names_a_body && node.tombs.contains(text.bind)) return fail(text_error("dropped text cannot return"));
    }
    return {};
}

/// What admission would refuse only after a one-time signature had been spent on it.
Result<void> check_may_seal(const NodeState& node, const types::Block& block) {
    if (block.header.parent_hash != node.view.tip_id()) return fail(consensus_error(CHAIN_CHANGED_TEXT));
    return check_right_to_seal(node);
}

void date_inline_texts(types::Block& block) {
    if (all_zero(block.text_root)) return;
    for (types::SealedText& text : block.texts) {
        if (!types::has_body_hash(text) && text.sent_at == 0) text.sent_at = block.header.timestamp;
    }
}

types::Digest nullifier_root_after(const ChainView& chain, const types::Block& block) {
    std::vector<types::Nullifier> nullifiers(chain.nullifiers().begin(), chain.nullifiers().end());
    for (const types::Tx& tx : block.transactions) {
        for (const types::Input& input : tx.inputs) nullifiers.push_back(input.nullifier);
    }
    return types::compute_nullifier_root(nullifiers);
}

bool has_joined(const SealerSet& sealers, const types::SealerAdd& join) {
    const LiveSealer* sealer = sealers.find(types::sovereign_id_hash(join.xmss_root, join.slh_pk));
    return sealer && sealer->has_payout();
}

/// A join that admission would refuse stays behind, or it would sink every block that this machine makes.
void add_queued_joins(const NodeState& node, types::Block& block) {
    if (!block.sealer_adds.empty() || node.pending_sealers.empty()) return;
    const SealerSet& sealers = node.view.sealers();
    const std::size_t limit = std::min(MAX_SEALER_CHANGES_PER_BLOCK, MAX_SEALERS - sealers.live().size());
    std::size_t room = saturating_sub(MAX_BLOCK_JSON_BYTES - SEAL_JSON_ROOM, json::compact_size(block));
    for (const types::SealerAdd& join : node.pending_sealers) {
        const std::size_t size = json::compact_size(join) + 1;
        if (block.sealer_adds.size() == limit || size > room || has_joined(sealers, join)) continue;
        const auto id = check_sealer_offer(join);
        if (!id || (sealers.empty() && *id != node.authority.sovereign_id())) continue;
        block.sealer_adds.push_back(join);
        room -= size;
    }
}

/// Takes the lock under which this folder seals, and catches up with what was sealed before.
Result<AuthorityLock> begin_sealing(NodeState& node) {
    AuthorityLock lock = KOV_TRY(as_consensus(node.authority.lock()));
    KOV_TRY(resync_from_store(node));
    load_tombs(node);
    load_pending_sealers(node);
    return lock;
}

/// What the block must be by this folder's own records: its notes, and the texts that it returns or drops.
Result<void> check_own_records(const NodeState& node, const types::Block& block) {
    KOV_TRY(check_three_locks(block));
    KOV_TRY(check_no_text_returns(node, block));
    return check_text_drops(node, block.drops);
}

/// The lock ends with the call: what follows a stored block takes the locks of other files.
Result<SharedBlock> seal_and_store(NodeState& node, AuthorityLock lock, types::Block block) {
    // Again under the lock, whose catching up may have brought tombs and texts that change the answer.
    KOV_TRY(check_own_records(node, block));
    KOV_TRY(check_may_seal(node, block));
    date_inline_texts(block);
    block.header.nullifier_root = nullifier_root_after(node.view, block);
    add_queued_joins(node, block);

    block.authority_seal =
        KOV_TRY(as_consensus(node.authority.seal_block(lock, types::seal_preimage(block), node.view)));
    SharedBlock sealed = share_block(std::move(block));
    const Result<void> stored = as_consensus(node.chain_store->apply_block_on_tip(sealed));
    const Result<void> resynced = resync_from_store(node);
    KOV_TRY(stored);
    KOV_TRY(resynced);
    return sealed;
}

void book_payouts(LedgerState& ledger, const types::Block& block) {
    const auto mint = std::ranges::find_if(block.transactions, [](const types::Tx& tx) { return tx.inputs.empty(); });
    for (std::size_t index = 0; index < block.coinbase.size(); ++index) {
        append_mint_note(ledger, mint->outputs[index].cm, block.coinbase[index]);
    }
}

/// A kill before any of these steps costs nothing: queued joins and spends that the chain holds are passed over, and
/// opening replays the drops and corrects the ledger.
Result<SharedBlock> settle(NodeState& node, SharedBlock sealed) {
    const auto is_done = [&](const types::SealerAdd& join) { return has_joined(node.view.sealers(), join); };
    if (std::ranges::any_of(node.pending_sealers, is_done)) {
        ignore_failure(change_pending_sealers(node, [&](std::vector<types::SealerAdd>& joins) {
            std::erase_if(joins, is_done);
            return Result<void>{};
        }));
    }
    if (sealed->is_mined()) ignore_failure(clear_mined_spends_from_mempool(node));
    KOV_TRY(apply_block_drops(node, sealed->block().drops));
    ignore_failure(node.text_store().save_index());
    KOV_TRY(change_ledger(node, [&](LedgerState& ledger) { book_payouts(ledger, sealed->block()); }));
    return sealed;
}

void wait_until(const platform::Clock& clock, UnixTime time) {
    for (UnixTime now = clock.now(); now < time; now = clock.now()) clock.sleep(std::chrono::seconds(time - now));
}

Result<types::NoteRoot> note_root_after(const ChainView& chain, std::span<const types::Tx> transactions) {
    std::vector<types::NoteCommitment> notes;
    for (const types::Tx& tx : transactions) {
        for (const types::Output& output : tx.outputs) notes.push_back(output.cm);
    }
    return as_consensus(chain.note_tree().root_after_batch(notes));
}

}  // namespace

Result<void> check_right_to_seal(const NodeState& node) {
    if (!node.view.sealers().empty() && !node.authority.live_sealer(node.view)) {
        return fail(consensus_error("seal is not from a live sealer"));
    }
    return {};
}

bool is_own_block(const NodeState& node, const HashedBlock& block) {
    return block.signer() && block.signer()->slh_pk == node.authority.slh_pk();
}

Result<SharedBlock> stamp_and_commit_block(NodeState& node, types::Block block) {
    // A block that is wrong in itself is refused with its own text, also while another process holds the lock.
    KOV_TRY(check_own_records(node, block));
    AuthorityLock lock = KOV_TRY(begin_sealing(node));
    SharedBlock sealed = KOV_TRY(seal_and_store(node, std::move(lock), std::move(block)));
    return settle(node, std::move(sealed));
}

Result<SharedBlock> try_commit_next_block(NodeState& node, const BlockFiller& fill) {
    KOV_TRY(resync_from_store(node));
    return try_commit_block(node, next_block(node), fill);
}

Result<SharedBlock> try_commit_block(NodeState& node, const NextBlock& next, const BlockFiller& fill) {
    types::Block block = empty_block(next, node.net);
    KOV_TRY(check_may_seal(node, block));
    wait_until(*node.clock, next.timestamp);

    const auto height_is_lost = [&] { return node.view.tip_id() != next.parent_hash; };
    AuthorityLock lock = KOV_TRY(begin_sealing(node));
    if (height_is_lost()) return nullptr;
    KOV_TRY(fill(block));
    auto sealed = seal_and_store(node, std::move(lock), std::move(block));
    // A peer's block needs no seal of this folder, so it can still have come in between.
    if (!sealed && height_is_lost() && (node.view.empty() || !is_own_block(node, *node.view.tip()))) return nullptr;
    return settle(node, KOV_TRY(std::move(sealed)));
}

Result<types::Block> build_mined_block(const ChainView& chain, const NextBlock& next, types::ChainNet net,
                                       MinedWork work) {
    types::Block block = empty_block(next, net);
    block.header.tx_root = types::compute_tx_root(work.transactions);
    block.header.state_root = KOV_TRY(note_root_after(chain, work.transactions));
    block.transactions = std::move(work.transactions);
    block.coinbase = std::move(work.coinbase);
    block.work_nonce = work.work_nonce;
    block.work_commit = work.work_commit;
    block.work_bits = all_zero(work.work_commit) ? 0 : next.work_bits;
    return block;
}

Result<SharedBlock> commit_mined_block(NodeState& node, const NextBlock& next, MinedWork work) {
    wait_until(*node.clock, next.timestamp);
    KOV_TRY(prune_expired_texts(node, next.timestamp));
    return stamp_and_commit_block(node, KOV_TRY(build_mined_block(node.view, next, node.net, std::move(work))));
}

Result<SharedBlock> append_drop_block(NodeState& node, const std::vector<types::TextDrop>& drops) {
    if (drops.empty()) return fail(text_error("no drop"));
    KOV_TRY(check_text_drops(node, drops));
    const auto fill = [&](types::Block& block) {
        block.drops = drops;
        return Result<void>{};
    };
    for (int attempt = 0; attempt < MAX_COMMIT_ATTEMPTS; ++attempt) {
        if (SharedBlock block = KOV_TRY(try_commit_next_block(node, fill))) return block;
    }
    return fail(consensus_error(CHAIN_CHANGED_TEXT));
}

Result<bool> roll_back_tip(NodeState& node, const types::BlockId& id) {
    KOV_TRY(resync_from_store(node));
    if (node.view.empty() || node.view.tip_id() != id) return false;
    const SharedBlock tip = node.view.blocks().back();
    if (!tip->block().sealer_adds.empty()) {
        KOV_TRY(change_pending_sealers(node, [&](std::vector<types::SealerAdd>& joins) {
            for (const types::SealerAdd& join : tip->block().sealer_adds) {
                if (std::ranges::count(joins, join) == 0) joins.push_back(join);
            }
            return Result<void>{};
        }));
    }
    bool retracted = false;
    KOV_TRY(return_spends_to_mempool(node, tip->block(), [&]() -> Result<void> {
        retracted = KOV_TRY(as_consensus(node.chain_store->retract_tip(id)));
        return resync_from_store(node);
    }));
    return retracted;
}

}  // namespace kov::node
