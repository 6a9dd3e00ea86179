#include "node/text_queue.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "node/consensus/limits.h"
#include "node/governance/media_fees.h"
#include "node/governance/traffic_schedule.h"
#include "node/node_error.h"
#include "node/node_files.h"
#include "node/store/shred.h"
#include "node/store/text_files.h"
#include "node/text_bodies.h"
#include "node/text_removal.h"
#include "types/keep.h"

namespace kov::node {
namespace {

/// How far the clock of whoever set `expires_at` may be off.
constexpr std::uint64_t KEEP_TOLERANCE_SECS = 120;

/// The binds that can never be queued again.
std::set<types::TextBind> settled_binds(const NodeState& node) {
    std::set<types::TextBind> binds = node.tombs;
    for_each_chain_text(node.view.blocks(), node.text_store(),
                        [&](const HashedBlock&, const types::SealedText& text) { binds.insert(text.bind); });
    return binds;
}

std::set<types::TextBind> taken_binds(const NodeState& node, std::span<const types::SealedText> queue) {
    std::set<types::TextBind> binds = settled_binds(node);
    for (const types::SealedText& text : queue) binds.insert(text.bind);
    return binds;
}

Result<std::vector<types::SealedText>> read_waiting_texts(const NodeState& node) {
    std::vector<types::SealedText> queue = KOV_TRY(as_text_refusal(read_text_queue(node.data_dir)));
    if (queue.empty()) return queue;
    const std::set<types::TextBind> settled = settled_binds(node);
    std::erase_if(queue, [&](const types::SealedText& text) { return settled.contains(text.bind); });
    return queue;
}

/// A sender names its keep time in `keep_secs`, or in `expires_at` as a duration or as the end itself.
Result<std::uint64_t> asked_keep_secs(const types::SealedText& text, std::uint64_t now) {
    if (types::keep_duration_name(text.keep_secs)) return text.keep_secs;
    if (types::keep_duration_name(text.expires_at)) return text.expires_at;
    const std::uint64_t remaining = saturating_sub(text.expires_at, now);
    if (remaining < types::MIN_KEEP_SECS - KEEP_TOLERANCE_SECS ||
        remaining > types::MAX_TEXT_KEEP_SECS + KEEP_TOLERANCE_SECS) {
        return fail(text_error("keep time"));
    }
    return remaining;
}

Result<void> start_keep_time(types::SealedText& text, std::uint64_t now) {
    const bool is_media = media_class(text) != types::MediaKind::Text;
    text.keep_secs = types::snap_keep_secs(is_media, KOV_TRY(asked_keep_secs(text, now)));
    text.expires_at = saturating_add(now, text.keep_secs);
    if (types::check_text_stamp(text)) return {};
    types::stamp_sealed_text(text);
    if (!types::check_text_stamp(text)) return fail(text_error("stamp"));
    return {};
}

Result<void> check_new_text(NodeState& node, const types::SealedText& text,
                            const Result<types::MediaFeeSchedule>& fees) {
    if (!types::check_text_stamp(text)) return fail(text_error("stamp"));
    if (!types::has_body_hash(text)) {
        const types::TrafficLive caps = KOV_TRY(as_consensus(effective_traffic_caps(node.governor())));
        if (text.enc.ciphertext.size() > caps.body_max) return fail(text_error("body is too large"));
    }
    if (all_zero(text.drop_commit)) return fail(text_error("drop commit"));
    if (!fees) return fail(fees.error());
    if (text.fee_base != media_fee_rate_at(*fees, media_class(text), node.view.height())) {
        return fail(text_error("media fee does not match the live schedule"));
    }
    return {};
}

}  // namespace

void load_pending_texts(NodeState& node) {
    if (auto queue = read_waiting_texts(node)) node.pending_texts = *std::move(queue);
}

Result<void> change_pending_texts(NodeState& node,
                                  const std::function<Result<void>(std::vector<types::SealedText>&)>& change) {
    const TextQueueLock lock = KOV_TRY(as_text_refusal(lock_text_queue(node.data_dir)));
    KOV_TRY(resync_from_store(node));
    load_tombs(node);
    std::vector<types::SealedText> queue = KOV_TRY(read_waiting_texts(node));
    KOV_TRY(change(queue));
    KOV_TRY(as_text_refusal(write_text_queue(lock, queue)));
    std::ranges::for_each(node.pending_texts, shred_sealed_text_ciphertext);
    node.pending_texts = std::move(queue);
    return {};
}

Result<void> save_pending_texts(NodeState& node) {
    return change_pending_texts(node, [](std::vector<types::SealedText>&) { return Result<void>{}; });
}

Result<void> queue_pending_texts(NodeState& node, std::vector<types::SealedText> texts, std::uint64_t now) {
    KOV_TRY(prune_expired_texts(node, now));
    const auto fees = as_consensus(load_media_fee_schedule(node.governor()));
    for (types::SealedText& text : texts) {
        KOV_TRY(check_new_text(node, text, fees));
        KOV_TRY(start_keep_time(text, now));
    }
    return change_pending_texts(node, [&](std::vector<types::SealedText>& queue) -> Result<void> {
        std::set<types::TextBind> taken = taken_binds(node, queue);
        for (types::SealedText& text : texts) {
            if (!taken.insert(text.bind).second) return fail(text_error("dropped text cannot return"));
            queue.push_back(std::move(text));
        }
        return {};
    });
}

Result<void> queue_pending_text(NodeState& node, types::SealedText text, std::uint64_t now) {
    std::vector<types::SealedText> texts;
    texts.push_back(std::move(text));
    return queue_pending_texts(node, std::move(texts), now);
}

Result<void> return_texts_to_queue(NodeState& node, std::span<const types::SealedText> entries) {
    return change_pending_texts(node, [&](std::vector<types::SealedText>& queue) {
        std::set<types::TextBind> taken = taken_binds(node, queue);
        for (const types::SealedText& entry : entries) {
            if (!taken.insert(entry.bind).second) continue;
            if (auto text = text_with_body(node, entry)) queue.push_back(*std::move(text));
        }
        return Result<void>{};
    });
}

}  // namespace kov::node
