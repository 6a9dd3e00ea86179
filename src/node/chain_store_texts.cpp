// The bodies and packs of a ChainStore. They are files of their own, so none of this holds the store's mutex while
// it works: it goes by the chain as it was at the start.

#include <algorithm>

#include "node/chain_store.h"
#include "node/store/text_files.h"

namespace kov::node {
namespace {

bool is_body_of(const types::SealedText& body, const types::SealedText& entry) {
    return body.body_hash == entry.body_hash && body.enc.epk == entry.enc.epk && body.enc.nonce == entry.enc.nonce &&
           body_matches_hash(body);
}

}  // namespace

/// Gives the block as it is kept: the same id, but entries only.
Result<SharedBlock> ChainStore::store_bodies_of(const SharedBlock& block) {
    if (block->block().texts.empty()) return block;
    types::Block entries = block->block();
    KOV_TRY(store_checked_text_bodies(text_store_, entries.texts));
    return share_block(std::move(entries));
}

LiveTextMap ChainStore::live_texts() {
    return live_chain_text_map(blocks_from_height(0, NO_LIMIT), text_store_, read_tombs(data_));
}

bool ChainStore::wants_body(const LiveTextMap& texts, const LiveText& text) const {
    return !texts.dropped.contains(text.entry.bind) && !types::text_has_ended(text.entry, texts.latest_block_time) &&
           store_keeps_body(store_policy_, text.block_time, texts.latest_block_time, text.entry.bind);
}

std::vector<types::SealedText> ChainStore::texts_for_binds(std::span<const types::TextBind> binds) {
    std::vector<types::SealedText> bodies;
    for (const types::TextBind& bind : binds) {
        if (auto body = text_store_.load_body(bind)) bodies.push_back(*std::move(body));
    }
    return bodies;
}

std::vector<types::TextBind> ChainStore::kept_text_ids() {
    const LiveTextMap texts = live_texts();
    std::vector<types::TextBind> binds;
    for (const auto& [bind, text] : texts.live) {
        if (wants_body(texts, text) && !text_store_.has_body(bind)) binds.push_back(bind);
    }
    return binds;
}

Result<std::uint64_t> ChainStore::store_texts(std::vector<types::SealedText> delivered) {
    const LiveTextMap texts = live_texts();
    std::uint64_t stored = 0;
    for (types::SealedText& text : delivered) {
        const auto live = texts.live.find(text.bind);
        if (live == texts.live.end() || !wants_body(texts, live->second)) continue;
        if (!is_body_of(text, live->second.entry)) return fail("body does not match the sealed entry");
        // Of the stranger's copy only the ciphertext is kept: the hash vouches for nothing else.
        types::SealedText body = live->second.entry;
        body.enc.ciphertext = std::move(text.enc.ciphertext);
        if (KOV_TRY(text_store_.store_body(body))) ++stored;
    }
    if (stored > 0) KOV_TRY(text_store_.save_index());
    return stored;
}

std::optional<std::vector<types::SealedText>> ChainStore::text_pack(const types::Digest& root) {
    if (auto pack = text_store_.load_pack(root)) return pack;
    // A relay can take the first pack out of a block, and whoever got that copy then asks for it like any other.
    for (const SharedBlock& stored : blocks_from_height(0, NO_LIMIT)) {
        const types::Block& block = stored->block();
        if (!block.texts.empty() && !block.text_packs.empty() && block.text_packs.front() == root) return block.texts;
    }
    return std::nullopt;
}

Result<void> ChainStore::store_text_pack(const types::Digest& root, std::vector<types::SealedText> entries) {
    const auto names_root = [&](const SharedBlock& block) {
        return std::ranges::count(block->block().text_packs, root) > 0;
    };
    if (std::ranges::none_of(blocks_from_height(0, NO_LIMIT), names_root)) return {};
    return text_store_.save_pack(root, std::move(entries));
}

std::vector<types::Digest> ChainStore::missing_text_pack_roots() {
    std::set<types::Digest> missing;
    for (const SharedBlock& block : blocks_from_height(0, NO_LIMIT)) {
        for (const types::Digest& root : detached_packs(block->block())) {
            if (!text_store_.has_pack(root)) missing.insert(root);
        }
    }
    return {missing.begin(), missing.end()};
}

}  // namespace kov::node
