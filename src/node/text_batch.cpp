#include "node/text_batch.h"

#include <algorithm>
#include <limits>
#include <set>

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "base/parallel.h"
#include "node/consensus/limits.h"
#include "node/consensus/text_rules.h"
#include "node/governance/media_fees.h"
#include "node/governance/traffic_schedule.h"
#include "node/local_commit.h"
#include "node/node_error.h"
#include "node/text_queue.h"

namespace kov::node {
namespace {

using types::SealedText;
using Batch = std::vector<SealedText>;

/// A smaller batch is filled up to this many texts, so that its size says little.
constexpr std::size_t COVERED_BATCH_TEXTS = 8;
constexpr std::size_t MAX_ROOT_JSON_BYTES = 4 * sizeof(types::Digest) + 2;
constexpr std::uint64_t TEXTS_JSON_ROOM =
    MAX_BLOCK_JSON_BYTES - SEAL_JSON_ROOM - HARD_TRAFFIC_CAPS.packs_per_stamp * MAX_ROOT_JSON_BYTES;

struct BatchCaps {
    std::uint64_t texts = 0;
    std::uint64_t bytes = 0;
    /// Batches in one block, the first included.
    std::uint64_t packs = 1;
};

/// The batches of one try at a block, the one that the block carries first.
struct Attempt {
    std::vector<Batch> batches;
    std::size_t taken = 0;
};

/// The fee is a payment of its own, and admission refuses a text that claims one which its block does not hold.
void drop_unbacked_fee(SealedText& text) {
    if (text.fee_base == 0 || !text.fee_cm.is_zero()) return;
    text.fee_base = 0;
    types::stamp_sealed_text(text);
}

/// The keep time began in the queue, by the clock. The block's time can lie days before that on an idle chain, and a
/// text dated by it would seem to have ended already.
void date_text(SealedText& text, std::uint64_t block_time) {
    if (text.sent_at != 0) return;
    const bool is_timed = text.keep_secs != 0 && text.expires_at > text.keep_secs;
    text.sent_at = is_timed ? text.expires_at - text.keep_secs : block_time;
}

SealedText chain_form(const SealedText& text) {
    return types::has_body_hash(text) ? types::sealed_text_without_body(text) : text;
}

/// Takes the front text, and those after it that are of its kind and fit.
Batch take_batch(std::span<const SealedText>& queue, const BatchCaps& caps, std::uint64_t json_room) {
    Batch batch;
    std::uint64_t bytes = 0;
    std::uint64_t json_bytes = 0;
    while (!queue.empty() && batch.size() < caps.texts) {
        SealedText text = queue.front();
        drop_unbacked_fee(text);
        bytes += text.enc.ciphertext.size();
        json_bytes += json::compact_size(chain_form(text)) + 1;
        const bool fits = bytes <= caps.bytes && json_bytes <= json_room;
        if (!batch.empty() && (!fits || types::has_body_hash(text) != types::has_body_hash(batch.front()))) break;
        batch.push_back(std::move(text));
        queue = queue.subspan(1);
    }
    return batch;
}

void add_decoys(Batch& batch, const BatchCaps& caps, const DecoyMaker& make_decoy) {
    if (caps.texts < COVERED_BATCH_TEXTS || batch.size() < 2) return;
    std::uint64_t bytes = 0;
    for (const SealedText& text : batch) bytes += text.enc.ciphertext.size();
    while (batch.size() < COVERED_BATCH_TEXTS) {
        auto decoy = make_decoy(batch.front());
        if (!decoy) return;
        bytes += decoy->enc.ciphertext.size();
        if (bytes > caps.bytes) return;
        batch.push_back(*std::move(decoy));
    }
}

Attempt plan_attempt(std::span<const SealedText> queue, const BatchCaps& caps, const DecoyMaker& make_decoy) {
    const std::size_t queued = queue.size();
    Attempt attempt;
    attempt.batches.push_back(take_batch(queue, caps, TEXTS_JSON_ROOM));
    if (types::has_body_hash(attempt.batches.front().front())) {
        add_decoys(attempt.batches.front(), caps, make_decoy);
        while (attempt.batches.size() < caps.packs && !queue.empty() && types::has_body_hash(queue.front())) {
            attempt.batches.push_back(take_batch(queue, caps, std::numeric_limits<std::uint64_t>::max()));
        }
    }
    attempt.taken = queued - queue.size();
    return attempt;
}

TextPack entries_of(const Batch& batch) {
    TextPack entries;
    std::ranges::transform(batch, std::back_inserter(entries), chain_form);
    return entries;
}

void describe_batches(types::Block& block, const std::vector<Batch>& batches, const BatchCaps& caps) {
    block.texts = entries_of(batches.front());
    if (!types::has_body_hash(block.texts.front())) {
        block.text_root = types::text_root_v1(block.texts);
    } else if (caps.packs == 1) {
        block.text_root = types::text_root_v2(block.texts);
    } else {
        for (const Batch& batch : batches) block.text_packs.push_back(types::text_root_v2(batch));
        block.text_root = types::text_forest_root(block.text_packs);
    }
}

/// A queue that admission refuses would otherwise use up a one-time signature with every try.
Result<void> check_admissible(NodeState& node, const types::Block& block) {
    if (json::compact_size(block) > MAX_BLOCK_JSON_BYTES - SEAL_JSON_ROOM) return fail(text_error("body is too large"));
    const auto fees = KOV_TRY(as_consensus(load_media_fee_schedule(node.governor())));
    return as_consensus(check_block_texts(block, fees.live));
}

std::vector<const SealedText*> bodies_of(const Attempt& attempt) {
    std::vector<const SealedText*> bodies;
    for (const Batch& batch : attempt.batches) {
        for (const SealedText& text : batch) {
            if (types::has_body_hash(text)) bodies.push_back(&text);
        }
    }
    return bodies;
}

Result<void> store_attempt(TextStore& store, const Attempt& attempt, const types::Block& block) {
    const std::vector<const SealedText*> bodies = bodies_of(attempt);
    std::vector<Result<bool>> outcomes(bodies.size());
    parallel_for(bodies.size(), [&](std::size_t index) { outcomes[index] = store.store_body(*bodies[index]); });
    for (const Result<bool>& stored : outcomes) KOV_TRY(stored);
    for (std::size_t index = 1; index < attempt.batches.size(); ++index) {
        KOV_TRY(store.save_pack(block.text_packs[index], entries_of(attempt.batches[index])));
    }
    return {};
}

/// Another process may have sealed the same texts since. Its bodies and its block appear under the sealing lock, so
/// under that lock the chain tells which bodies are nobody's. Where that cannot be known, the orphan sweep decides.
void shred_unsealed_bodies(NodeState& node, const Attempt& attempt) {
    std::set<types::TextBind> binds;
    for (const SealedText* body : bodies_of(attempt)) binds.insert(body->bind);
    if (binds.empty()) return;
    const auto lock = node.authority.lock();
    if (!lock || !resync_from_store(node)) return;
    for_each_chain_text(node.view.blocks(), node.text_store(),
                        [&](const HashedBlock&, const SealedText& text) { binds.erase(text.bind); });
    for (const types::TextBind& bind : binds) node.text_store().shred_body(bind);
}

/// Gives no block when the height was lost, or the queue was emptied, during the wait.
Result<SealedBatch> try_seal_batch(NodeState& node, const BatchCaps& caps, const DecoyMaker& make_decoy) {
    Attempt attempt;
    bool was_emptied = false;
    const auto block = try_commit_next_block(node, [&](types::Block& next) -> Result<void> {
        load_pending_texts(node);
        was_emptied = node.pending_texts.empty();
        if (was_emptied) return fail(text_error("no text"));
        attempt = plan_attempt(node.pending_texts, caps, make_decoy);
        for (Batch& batch : attempt.batches) {
            for (SealedText& text : batch) date_text(text, next.header.timestamp);
        }
        describe_batches(next, attempt.batches, caps);
        KOV_TRY(check_admissible(node, next));
        return as_text_refusal(store_attempt(node.text_store(), attempt, next));
    });
    if (!block || !*block) {
        shred_unsealed_bodies(node, attempt);
        if (!block && !was_emptied) return fail(block.error());
        return SealedBatch{};
    }
    SealedBatch sealed{*block, attempt.taken, {}};
    for (const Batch& batch : attempt.batches) {
        std::ranges::transform(batch, std::back_inserter(sealed.entries), chain_form);
    }
    return sealed;
}

}  // namespace

Result<SealedBatch> seal_pending_text_batch(NodeState& node, std::uint64_t count_cap, std::uint64_t byte_cap,
                                            const DecoyMaker& make_decoy) {
    if (count_cap == 0 || node.pending_texts.empty()) return fail(text_error("no text"));
    const auto live = effective_traffic_caps(node.governor());
    const BatchCaps caps{count_cap, byte_cap, live ? std::max(live->packs_per_stamp, 1U) : 1U};

    for (int attempt = 0; attempt < MAX_COMMIT_ATTEMPTS; ++attempt) {
        // Whoever else made a block may have taken these texts along, and then there is no minute to wait for.
        const types::BlockId known_tip = node.view.tip_id();
        KOV_TRY(resync_from_store(node));
        if (attempt > 0 || node.view.tip_id() != known_tip) load_pending_texts(node);
        if (node.pending_texts.empty()) return SealedBatch{};

        SealedBatch sealed = KOV_TRY(try_seal_batch(node, caps, make_decoy));
        if (!sealed.block) continue;
        KOV_TRY(save_pending_texts(node));
        return sealed;
    }
    return fail(consensus_error(CHAIN_CHANGED_TEXT));
}

Result<SealedBatch> stamp_pending_texts(NodeState& node, const DecoyMaker& make_decoy) {
    const types::TrafficLive caps = KOV_TRY(as_consensus(effective_traffic_caps(node.governor())));
    return seal_pending_text_batch(node, caps.text_batch, caps.batch_bytes, make_decoy);
}

}  // namespace kov::node
