#include "wallet/text/inbox.h"

#include <algorithm>
#include <atomic>

#include "base/parallel.h"
#include "node/next_block.h"
#include "node/text_batch.h"
#include "node/text_bodies.h"
#include "node/text_queue.h"
#include "node/text_removal.h"
#include "wallet/text/keep_timer.h"

namespace kov::wallet {
namespace {

/// Threads wait for each other at the end of a round, so rounds are long; but a run of videos must fit in memory.
constexpr std::size_t ROUND_TEXTS = 1'024;
constexpr std::size_t ROUND_ATTACHMENT_BYTES = 64 << 20;

struct TriedText {
    std::optional<types::SealedText> text;
    std::optional<OpenedText> opened;
};

TriedText try_text(const node::NodeState& node, const WalletKeyMaterial& material, const types::SealedText& entry) {
    TriedText tried;
    if (node.tombs.contains(entry.bind)) return tried;
    // Only what opens, or is a chat cell, reaches a reader; the rest need not wait for their bodies to be hashed.
    const auto is_of_use = [&](const types::SealedText& text) {
        // The stamp of the bare entry covers the body's hash, which is checked before the text is used.
        if (types::check_text_stamp(entry)) tried.opened = open_stamped_text(material, text);
        return tried.opened || session_cell_tag(text.enc.ciphertext);
    };
    tried.text = node::text_with_body_if(node, entry, is_of_use);
    if (!tried.text) {
        tried.opened.reset();
        return tried;
    }
    if (!session_cell_tag(tried.text->enc.ciphertext)) tried.text->enc.ciphertext = Bytes();
    return tried;
}

/// The outcomes of as many entries from the front as fit in a round, and of one at least.
std::vector<TriedText> try_round(const node::NodeState& node, const WalletKeyMaterial& material,
                                 std::span<const types::SealedText> entries) {
    std::vector<std::optional<TriedText>> slots(std::min(entries.size(), ROUND_TEXTS));
    std::atomic<std::size_t> held_bytes = 0;
    parallel_for(slots.size(), [&](std::size_t index) {
        if (index > 0 && held_bytes > ROUND_ATTACHMENT_BYTES) return;
        const auto& opened = slots[index].emplace(try_text(node, material, entries[index])).opened;
        if (opened) held_bytes += opened->picture.size() + opened->video.size() + opened->file.size();
    });
    std::vector<TriedText> round;
    for (auto slot = slots.begin(); slot != slots.end() && *slot; ++slot) round.push_back(std::move(**slot));
    return round;
}

Result<void> send_replies(node::NodeState& node, std::vector<OutgoingText> replies) {
    if (replies.empty()) return {};
    std::vector<types::SealedText> texts;
    texts.reserve(replies.size());
    for (OutgoingText& reply : replies) texts.push_back(std::move(reply.text));
    KOV_TRY(node::queue_pending_texts(node, std::move(texts), node.clock->now()));
    // Reading has succeeded either way, and the replies wait in the queue.
    ignore_failure(node::stamp_pending_texts(node, make_decoy_text));
    return {};
}

}  // namespace

void read_texts(const node::NodeState& node, const WalletKeyMaterial& material,
                std::span<const types::SealedText> entries, const TextReader& read) {
    while (!entries.empty()) {
        const std::vector<TriedText> round = try_round(node, material, entries);
        for (const auto& [text, opened] : round) {
            if (text) read(*text, opened ? &*opened : nullptr);
        }
        entries = entries.subspan(round.size());
    }
}

Result<UnixTime> read_inbox(node::NodeState& node, std::string_view slot, const WalletKeys& keys,
                            const InboxListener& listener) {
    KOV_TRY(node::drop_expired_texts(node, node.clock->now()));
    const UnixTime now = node::chain_time(node.view);
    // A sealer brings the chain's time up to its own clock, but after a long pause that takes many calls.
    const bool sets_chain_time = node.authority.live_sealer(node.view) != nullptr;
    KOV_TRY(node::prune_expired_texts(node, sets_chain_time ? std::max(now, node.clock->now()) : now));

    std::vector<types::SealedText> cells;
    const auto read = [&](const types::SealedText& text, const OpenedText* opened) {
        if (opened) listener.on_text(text, *opened);
        if (session_cell_tag(text.enc.ciphertext)) cells.push_back(text);
    };
    read_texts(node, keys.material, node::collect_chain_texts(node), read);

    auto chat = load_chat_state(node.data_dir, slot);
    if (!chat) return now;
    const std::uint64_t keep_secs = load_text_keep_timer(node.data_dir, slot).secs;
    ChatReceipt receipt = chat->receive(cells, keep_secs, now);
    for (const ChatLine& line : receipt.lines) listener.on_line(line, keep_secs);
    KOV_TRY(send_replies(node, std::move(receipt.replies)));
    return now;
}

void TextScanner::follow_chain(const node::NodeState& node) {
    const std::span<const node::SharedBlock> chain = node.view.blocks();
    if (followed_blocks_ > chain.size() ||
        (followed_blocks_ > 0 && chain[followed_blocks_ - 1]->id() != followed_tip_)) {
        // A text that left with its branch is news again when it comes back.
        std::set<types::TextBind> kept;
        for (const types::SealedText& entry : node::collect_chain_texts(node)) kept.insert(seen_.extract(entry.bind));
        seen_ = std::move(kept);
        incomplete_.clear();
        followed_blocks_ = 0;
    }
    incomplete_.insert(incomplete_.end(), chain.begin() + static_cast<std::ptrdiff_t>(followed_blocks_), chain.end());
    followed_blocks_ = chain.size();
    followed_tip_ = node.view.tip_id();
}

std::vector<types::SealedText> TextScanner::take_arrivals(const node::NodeState& node) {
    follow_chain(node);
    const node::TextStore& store = node.text_store();
    std::vector<types::SealedText> arrivals;
    std::erase_if(incomplete_, [&](const node::SharedBlock& block) {
        bool is_complete = std::ranges::all_of(node::detached_packs(block->block()),
                                               [&](const types::Digest& root) { return store.has_pack(root); });
        node::for_each_chain_text({&block, 1}, store, [&](const node::HashedBlock&, const types::SealedText& entry) {
            if (seen_.contains(entry.bind) || node.tombs.contains(entry.bind)) return;
            if (types::has_body_hash(entry) && !store.has_body(entry.bind)) {
                is_complete = false;
                return;
            }
            seen_.insert(entry.bind);
            arrivals.push_back(entry);
        });
        return is_complete;
    });
    return arrivals;
}

void TextScanner::skip_present(const node::NodeState& node) {
    take_arrivals(node);
}

std::size_t TextScanner::update(const WalletKeyMaterial& material, const node::NodeState& node) {
    std::size_t count = 0;
    read_texts(node, material, take_arrivals(node),
               [&](const types::SealedText&, const OpenedText* opened) { count += opened ? 1 : 0; });
    return count;
}

}  // namespace kov::wallet
