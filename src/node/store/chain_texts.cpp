#include "node/store/chain_texts.h"

#include <algorithm>
#include <utility>

namespace kov::node {

using types::SealedText;

namespace {

std::uint64_t sending_time(const types::TextBind& bind, const LiveTextMap& texts, const TextStore& store) {
    if (const auto text = texts.live.find(bind); text != texts.live.end()) return text->second.block_time;
    const auto body = store.load_body(bind);
    return body ? body->sent_at : 0;
}

}  // namespace

std::span<const types::Digest> detached_packs(const types::Block& block) {
    const bool carries_first = !block.text_packs.empty() && !block.texts.empty();
    return std::span(block.text_packs).subspan(carries_first ? 1 : 0);
}

void for_each_chain_text(std::span<const SharedBlock> blocks, const TextStore& store, const TextVisitor& visit) {
    for (const SharedBlock& block : blocks) {
        for (const SealedText& text : block->block().texts) visit(*block, text);
        for (const types::Digest& root : detached_packs(block->block())) {
            for (const SealedText& entry : store.load_pack(root).value_or(TextPack{})) visit(*block, entry);
        }
    }
}

bool drop_opens_text(const types::TextDrop& drop, const SealedText& text) {
    return drop.bind == text.bind && types::text_drop_id(drop.token, drop.bind) == text.drop_commit;
}

LiveTextMap live_chain_text_map(std::span<const SharedBlock> blocks, const TextStore& store,
                                std::set<types::TextBind> tombs) {
    LiveTextMap texts{.live = {}, .dropped = std::move(tombs)};
    for_each_chain_text(blocks, store, [&](const HashedBlock& block, const SealedText& text) {
        if (types::has_body_hash(text)) texts.live[text.bind] = {text, block.header().timestamp};
    });
    for (const SharedBlock& block : blocks) {
        texts.latest_block_time = std::max(texts.latest_block_time, block->header().timestamp);
        for (const types::TextDrop& drop : block->block().drops) {
            const auto text = texts.live.find(drop.bind);
            if (text != texts.live.end() && drop_opens_text(drop, text->second.entry)) texts.dropped.insert(drop.bind);
        }
    }
    return texts;
}

bool has_bounded_size(const SealedText& body) {
    const std::size_t size = body.enc.ciphertext.size();
    return size > 0 && size <= types::MAX_TEXT_CIPHERTEXT_BYTES;
}

bool body_matches_hash(const SealedText& body) {
    return has_bounded_size(body) && types::text_body_hash(body.enc) == body.body_hash;
}

Result<std::vector<SealedText>> detach_checked_text_bodies(std::span<SealedText> texts) {
    const auto has_wrong_body = [](const SealedText& text) {
        return types::has_body_hash(text) && !text.enc.ciphertext.empty() && !body_matches_hash(text);
    };
    if (std::ranges::any_of(texts, has_wrong_body)) return fail("body does not match the sealed entry");

    std::vector<SealedText> bodies;
    for (SealedText& text : texts) {
        if (!types::has_body_hash(text)) continue;
        text.sent_at = 0;
        text.keep_secs = 0;
        if (text.enc.ciphertext.empty()) continue;
        Bytes ciphertext = std::exchange(text.enc.ciphertext, {});
        bodies.emplace_back(text).enc.ciphertext = std::move(ciphertext);
    }
    return bodies;
}

Result<void> store_checked_text_bodies(TextStore& store, std::span<SealedText> texts) {
    const std::vector<SealedText> bodies = KOV_TRY(detach_checked_text_bodies(texts));
    for (const SealedText& body : bodies) KOV_TRY(store.store_body(body));
    return bodies.empty() ? Result<void>{} : store.save_index();
}

Result<std::size_t> prune_text_store_to_slice(TextStore& store, const StorePolicy& policy,
                                              std::span<const SharedBlock> blocks) {
    if (policy.role == types::StoreRole::Full) return 0;
    const LiveTextMap texts = live_chain_text_map(blocks, store);
    std::size_t shredded = 0;
    for (const types::TextBind& bind : store.list_body_binds()) {
        if (store_keeps_body(policy, sending_time(bind, texts, store), texts.latest_block_time, bind)) continue;
        if (store.shred_body(bind)) ++shredded;
    }
    if (shredded > 0) KOV_TRY(store.save_index());
    return shredded;
}

}  // namespace kov::node
