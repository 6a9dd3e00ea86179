#include "node/text_removal.h"

#include <algorithm>
#include <atomic>
#include <map>

#include "base/parallel.h"
#include "node/local_commit.h"
#include "node/node_error.h"
#include "node/node_files.h"
#include "node/store/shred.h"
#include "node/text_queue.h"

namespace kov::node {
namespace {

constexpr int MAX_EXPIRY_BLOCKS = 64;

using TextTest = std::function<bool(const types::SealedText&)>;

void for_each_text_in_chain(const NodeState& node, const std::function<void(const types::SealedText&)>& visit) {
    for_each_chain_text(node.view.blocks(), node.text_store(),
                        [&](const HashedBlock&, const types::SealedText& text) { visit(text); });
}

void for_each_known_text(const NodeState& node, const std::function<void(const types::SealedText&)>& visit) {
    for_each_text_in_chain(node, visit);
    std::ranges::for_each(node.pending_texts, visit);
}

enum class DropVerdict : std::uint8_t { UnknownText, WrongToken, Valid };

/// One verdict for each drop, from one walk. Where several texts share a bind, the token must open them all. A relay
/// can slip texts without a body hash into a block, so those have a say only where no other text has the bind.
std::vector<DropVerdict> judge_drops(const NodeState& node, std::span<const types::TextDrop> drops) {
    std::vector<DropVerdict> verdicts(drops.size(), DropVerdict::UnknownText);
    std::vector<DropVerdict> by_inline_texts = verdicts;
    std::multimap<types::TextBind, std::size_t> open;
    for (std::size_t index = 0; index < drops.size(); ++index) {
        if (node.tombs.contains(drops[index].bind)) {
            verdicts[index] = DropVerdict::Valid;
        } else {
            open.emplace(drops[index].bind, index);
        }
    }
    if (open.empty()) return verdicts;
    for_each_known_text(node, [&](const types::SealedText& text) {
        for (auto [at, end] = open.equal_range(text.bind); at != end; ++at) {
            DropVerdict& verdict = (types::has_body_hash(text) ? verdicts : by_inline_texts)[at->second];
            const bool opens = verdict != DropVerdict::WrongToken && drop_opens_text(drops[at->second], text);
            verdict = opens ? DropVerdict::Valid : DropVerdict::WrongToken;
        }
    });
    for (std::size_t index = 0; index < drops.size(); ++index) {
        if (verdicts[index] == DropVerdict::UnknownText) verdicts[index] = by_inline_texts[index];
    }
    return verdicts;
}

bool any_lies_in_a_block(const ChainView& chain, const TextTest& is_doomed) {
    const auto is_held = [&](const types::SealedText& text) { return !text.enc.ciphertext.empty() && is_doomed(text); };
    return std::ranges::any_of(chain.blocks(), [&](const SharedBlock& stored) {
        return !all_zero(stored->block().text_root) && std::ranges::any_of(stored->block().texts, is_held);
    });
}

/// Empties the doomed texts that lie whole inside stored blocks, and counts them.
Result<std::uint64_t> hollow_stored_texts(NodeState& node, const TextTest& is_doomed) {
    std::uint64_t count = 0;
    KOV_TRY(as_consensus(node.chain_store->rewrite_texts([&](types::SealedText& text) {
        if (text.enc.ciphertext.empty() || !is_doomed(text)) return false;
        shred_sealed_text_ciphertext(text);
        ++count;
        return true;
    })));
    KOV_TRY(resync_from_store(node));
    return count;
}

std::uint64_t shred_bodies(TextStore& store, std::span<const types::TextBind> binds) {
    std::atomic<std::uint64_t> count = 0;
    parallel_for(binds.size(), [&](std::size_t index) { count += store.shred_body(binds[index]) ? 1 : 0; });
    if (count > 0) ignore_failure(store.save_index());
    return count;
}

/// Destroys the bodies and queued texts of the `doomed` binds, and the texts inside blocks that `is_doomed` picks. It
/// counts those of the chain. The tombstones come last: until they are on disk, the next opening finds the same binds
/// doomed and finishes what a kill left undone.
Result<std::uint64_t> destroy_texts(NodeState& node, const std::set<types::TextBind>& doomed,
                                    const TextTest& is_doomed) {
    const bool lies_in_a_block = any_lies_in_a_block(node.view, is_doomed);
    if (doomed.empty() && !lies_in_a_block) return 0;

    std::uint64_t count = 0;
    if (lies_in_a_block) count += KOV_TRY(hollow_stored_texts(node, is_doomed));
    const std::vector binds(doomed.begin(), doomed.end());
    count += shred_bodies(node.text_store(), binds);
    const Result<void> unqueued = change_pending_texts(node, [&](std::vector<types::SealedText>& queue) {
        std::erase_if(queue, [&](const types::SealedText& text) { return doomed.contains(text.bind); });
        return Result<void>{};
    });
    const auto lock = lock_chain_files(node.data_dir);
    if (lock) shred_chain_file_leftovers(*lock);
    if (unqueued && lock) add_tombs(node, binds);
    return count;
}

/// Bodies that no text names are left by a block that was never stored, or by one that a fork switch took away.
void sweep_orphan_bodies(NodeState& node) {
    TextStore& store = node.text_store();
    if (!store.claim_orphan_sweep()) return;
    std::set<types::TextBind> named;
    for_each_known_text(node, [&](const types::SealedText& text) { named.insert(text.bind); });
    const auto is_wanted = [&](const types::TextBind& bind) {
        return named.contains(bind) && !node.tombs.contains(bind);
    };
    if (store.sweep_orphans(is_wanted) > 0) ignore_failure(store.save_index());
}

/// The earliest end, after the tip's time and by `now`, of a text whose ciphertext this folder still holds.
std::optional<std::uint64_t> next_overdue_end(const NodeState& node, std::uint64_t now) {
    const std::uint64_t tip_time = chain_time(node.view);
    std::optional<std::uint64_t> earliest;
    for_each_text_in_chain(node, [&](const types::SealedText& text) {
        const auto end = types::text_end_time(text);
        if (!end || *end <= tip_time || *end > now || (earliest && *earliest <= *end)) return;
        if (types::has_body_hash(text) ? node.text_store().has_body(text.bind) : !text.enc.ciphertext.empty()) {
            earliest = end;
        }
    });
    return earliest;
}

}  // namespace

Result<void> check_text_drops(const NodeState& node, std::span<const types::TextDrop> drops) {
    for (const DropVerdict verdict : judge_drops(node, drops)) {
        if (verdict == DropVerdict::WrongToken) return fail(text_error("drop token"));
        if (verdict == DropVerdict::UnknownText) return fail(text_error("unknown text"));
    }
    return {};
}

std::vector<bool> which_drops_pass(const NodeState& node, std::span<const types::TextDrop> drops) {
    std::vector<bool> passes;
    for (const DropVerdict verdict : judge_drops(node, drops)) passes.push_back(verdict == DropVerdict::Valid);
    return passes;
}

Result<void> apply_block_drops(NodeState& node, std::span<const types::TextDrop> drops) {
    const std::vector<DropVerdict> verdicts = judge_drops(node, drops);
    std::set<types::TextBind> dropped;
    for (std::size_t index = 0; index < drops.size(); ++index) {
        const types::TextBind& bind = drops[index].bind;
        if (verdicts[index] == DropVerdict::Valid && !node.tombs.contains(bind)) dropped.insert(bind);
    }
    if (dropped.empty()) return {};
    KOV_TRY(destroy_texts(node, dropped, [&](const types::SealedText& text) { return dropped.contains(text.bind); }));
    return {};
}

Result<void> replay_text_drops(NodeState& node) {
    std::vector<types::TextDrop> drops;
    for (const SharedBlock& block : node.view.blocks()) {
        drops.insert(drops.end(), block->block().drops.begin(), block->block().drops.end());
    }
    return apply_block_drops(node, drops);
}

Result<std::uint64_t> prune_expired_texts(NodeState& node, std::uint64_t time) {
    sweep_orphan_bodies(node);
    const auto has_ended = [&](const types::SealedText& text) { return types::text_has_ended(text, time); };
    std::set<types::TextBind> ended;
    for_each_text_in_chain(node, [&](const types::SealedText& text) {
        // One without a body hash may be a relay's work, so it ends alone and takes no other text of its bind along.
        if (types::has_body_hash(text) && has_ended(text) && !node.tombs.contains(text.bind)) ended.insert(text.bind);
    });
    for (const types::SealedText& text : node.pending_texts) {
        if (has_ended(text)) ended.insert(text.bind);
    }
    return destroy_texts(node, ended, has_ended);
}

Result<void> follow_text_removals(NodeState& node) {
    const types::BlockId known_tip = node.view.tip_id();
    KOV_TRY(resync_from_store(node));
    if (node.view.tip_id() == known_tip) return {};
    load_tombs(node);
    load_pending_texts(node);
    KOV_TRY(replay_text_drops(node));
    KOV_TRY(prune_expired_texts(node, chain_time(node.view)));
    return {};
}

Result<std::uint64_t> drop_expired_texts(NodeState& node, std::uint64_t now) {
    std::uint64_t total = 0;
    for (int made = 0; made < MAX_EXPIRY_BLOCKS && node.authority.live_sealer(node.view); ++made) {
        const std::optional<std::uint64_t> end = next_overdue_end(node, now);
        if (!end) break;
        const NextBlock next = next_block(node.view, *end);
        if (next.timestamp > now) break;
        // Another process's block at that height moves the clock just as well.
        KOV_TRY(try_commit_block(node, next, [](types::Block&) { return Result<void>{}; }));
        total += KOV_TRY(prune_expired_texts(node, chain_time(node.view)));
    }
    return total;
}

}  // namespace kov::node
