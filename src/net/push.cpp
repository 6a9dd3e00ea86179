#include "net/push.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/hex.h"
#include "base/thread.h"
#include "base/utf8.h"
#include "net/list_message.h"
#include "net/peer_link.h"
#include "node/store/chain_texts.h"
#include "platform/random.h"

namespace kov::net {
namespace {

using namespace std::chrono_literals;
using node::SharedBlock;

constexpr auto COVER_READ_LIMIT = 10s;
constexpr auto BLOCK_READ_LIMIT = 30s;
constexpr auto BATCH_READ_LIMIT = 60s;

constexpr auto COVER_PERIOD = 5s;
constexpr size_t COVER_PAD_BYTES = 512;

Error refusal_of(const msg::Status& status) {
    return node::io_error(printable(status.detail));
}

Result<void, PushError> push_block(LinkSession& link, const types::Block& block) {
    const auto status = KOV_TRY(ask_peer<msg::Status>(link, msg::NewBlock{block}, "seed did not accept the block"));
    if (!status.ok) return fail(PushError(refusal_of(status), block.header.height));
    return {};
}

Result<bool> peer_holds(LinkSession& link, const node::HashedBlock& block) {
    const auto answer =
        KOV_TRY(ask_peer<msg::Blocks>(link, msg::GetBlocks{block.height(), 1}, "peer did not send blocks"));
    return !answer.blocks.empty() && types::block_id_hash(answer.blocks.front()) == block.id();
}

/// How many blocks at the start of `chain` the peer's main chain holds. Forks are mostly shallow, so the search gallops
/// down from the top before it bisects.
Result<size_t> count_common_blocks(PeerConnection& peer, std::span<const SharedBlock> chain) {
    size_t held = 0;
    auto end = static_cast<size_t>(std::ranges::upper_bound(chain, peer.height, {}, &node::HashedBlock::height) -
                                   chain.begin());
    for (size_t step = 1; held < end; step = saturating_mul(step, 2)) {
        const size_t probe = std::max(saturating_sub(end, step), held + (end - held) / 2);
        if (KOV_TRY(peer_holds(peer.link, *chain[probe]))) {
            held = probe + 1;
        } else {
            end = probe;
        }
    }
    return held;
}

/// Hands `elements` to `send` in as few messages as hold them, and gives how many of them fit no message.
template <class T>
Result<size_t> send_in_batches(const PeerMsg& empty, const std::vector<T>& elements, size_t max_count,
                               const std::function<Result<void>(std::string_view message)>& send) {
    size_t left_out = 0;
    for (auto next = elements.begin(); next != elements.end();) {
        ListMessage batch(empty);
        for (; next != elements.end() && batch.count() < max_count; ++next) {
            const ListMessage::Fit fit = batch.add(*next);
            if (fit == ListMessage::Fit::Full) break;
            if (fit == ListMessage::Fit::TooLarge) ++left_out;
        }
        if (batch.count() > 0) KOV_TRY(send(batch.text()));
    }
    return left_out;
}

Result<void> send_texts(LinkSession& link, std::string_view message) {
    KOV_TRY(send_peer_json(link, message));
    const auto status = KOV_TRY(recv_answer<msg::Status>(link, "peer did not answer the texts"));
    if (!status.ok) return fail(refusal_of(status));
    return {};
}

}  // namespace

Result<void, PushError> push_block_to_seed(std::string_view address, const types::Block& block, LinkContext& context) {
    PeerConnection peer = KOV_TRY(connect_peer(address, BLOCK_READ_LIMIT, context));
    return push_block(peer.link, block);
}

Result<std::span<const SharedBlock>, PushError> push_missing_blocks_to_seed(
    std::string_view address, std::span<const SharedBlock> chain, const std::function<void(uint64_t)>& on_pushed,
    LinkContext& context) {
    PeerConnection peer = KOV_TRY(connect_peer(address, BATCH_READ_LIMIT, context));
    const auto missing = chain.subspan(KOV_TRY(count_common_blocks(peer, chain)));

    uint64_t next_height = saturating_add(peer.height, 1);
    for (const SharedBlock& block : missing) {
        if (block->height() > next_height) {
            return fail(node::io_error(fmt::format("gap: peer is at {} so the next height is {}, local has {}",
                                                   peer.height, next_height, block->height())));
        }
        KOV_TRY(push_block(peer.link, block->block()));
        next_height = saturating_add(block->height(), 1);
        if (on_pushed) on_pushed(block->height());
    }
    return missing;
}

BlockTexts collect_block_texts(std::span<const SharedBlock> blocks, const node::TextStore& store) {
    BlockTexts texts;
    std::vector<types::SealedText> entries;
    node::for_each_chain_text(blocks, store, [&](const auto&, const auto& entry) { entries.push_back(entry); });
    texts.bodies = store.load_bodies_for_texts(entries);
    for (const SharedBlock& block : blocks) {
        for (const types::Digest& root : node::detached_packs(block->block())) {
            if (auto pack = store.load_pack(root)) texts.packs.emplace_back(root, *std::move(pack));
        }
    }
    return texts;
}

Result<void> push_texts_to_peer(std::string_view address, const BlockTexts& texts, LinkContext& context) {
    if (texts.bodies.empty() && texts.packs.empty()) return {};
    LinkSession link = KOV_TRY(connect_peer(address, BATCH_READ_LIMIT, context)).link;

    // The packs go first: a peer keeps only the bodies whose entries it knows.
    size_t left_out = KOV_TRY(send_in_batches(msg::TextPacks{}, texts.packs, MAX_PACKS_PER_MESSAGE,
                                              [&](std::string_view message) { return send_peer_json(link, message); }));
    left_out += KOV_TRY(send_in_batches(msg::Texts{}, texts.bodies, MAX_TEXTS_PER_MESSAGE,
                                        [&](std::string_view message) { return send_texts(link, message); }));
    if (left_out > 0) return fail(link_error(Error("message too large")));
    return {};
}

Result<void> send_cover_to_peer(std::string_view address, LinkContext& context) {
    PeerConnection peer = KOV_TRY(connect_peer(address, COVER_READ_LIMIT, context));
    return send_peer_msg(peer.link, msg::Cover{to_hex(platform::random_array<COVER_PAD_BYTES>())});
}

void cover_loop(std::string_view address, const std::stop_token& stop, LinkContext& context) {
    do {
        ignore_failure(send_cover_to_peer(address, context));
    } while (sleep_unless_stopped(stop, COVER_PERIOD));
}

}  // namespace kov::net
