#include "node/text_bodies.h"

#include <map>

#include "base/parallel.h"
#include "node/node_error.h"

namespace kov::node {
namespace {

bool is_hollow(const types::SealedText& text) {
    return !types::has_body_hash(text) && text.enc.ciphertext.empty();
}

void fill_from_body(types::SealedText& text, types::SealedText body) {
    text.enc.ciphertext = std::move(body.enc.ciphertext);
    if (text.sent_at == 0) text.sent_at = body.sent_at;
    if (text.keep_secs == 0) text.keep_secs = body.keep_secs;
}

std::map<types::TextBind, types::SealedText> bodies_of_hollow_texts(const NodeState& node) {
    std::map<types::TextBind, types::SealedText> bodies;
    for (const SharedBlock& block : node.view.blocks()) {
        if (all_zero(block->block().text_root)) continue;
        for (const types::SealedText& text : block->block().texts) {
            if (!is_hollow(text) || node.tombs.contains(text.bind)) continue;
            auto body = node.text_store().load_body(text.bind);
            if (body && !types::has_body_hash(*body) && !is_hollow(*body)) bodies[text.bind] = *std::move(body);
        }
    }
    return bodies;
}

}  // namespace

std::vector<types::SealedText> collect_chain_texts(const NodeState& node) {
    std::vector<types::SealedText> entries;
    // After a fork switch, a sealer that lacks a pack of the new chain seals the texts in it a second time.
    std::set<std::pair<types::TextBind, types::Digest>> listed;
    for_each_chain_text(node.view.blocks(), node.text_store(), [&](const HashedBlock&, const types::SealedText& text) {
        if (!types::has_body_hash(text) || listed.emplace(text.bind, text.body_hash).second) entries.push_back(text);
    });
    return entries;
}

std::optional<types::SealedText> text_with_body(const NodeState& node, const types::SealedText& entry) {
    return text_with_body_if(node, entry, [](const types::SealedText&) { return true; });
}

std::optional<types::SealedText> text_with_body_if(const NodeState& node, const types::SealedText& entry,
                                                   const TextWanted& wanted) {
    if (!types::has_body_hash(entry)) {
        return is_hollow(entry) || !wanted(entry) ? std::nullopt : std::optional(entry);
    }
    auto body = node.text_store().load_body(entry.bind);
    if (!body || body->body_hash != entry.body_hash || !has_bounded_size(*body)) return std::nullopt;
    types::SealedText text = entry;
    text.media = body->media;
    // The body keeps its own epk and nonce, which its hash covers, and lends its ciphertext to the text meanwhile.
    std::swap(text.enc.ciphertext, body->enc.ciphertext);
    if (!wanted(text)) return std::nullopt;
    std::swap(text.enc.ciphertext, body->enc.ciphertext);
    if (!body_matches_hash(*body)) return std::nullopt;
    fill_from_body(text, *std::move(body));
    return text;
}

std::vector<types::SealedText> collect_chain_texts_with_bodies(const NodeState& node) {
    const std::vector<types::SealedText> entries = collect_chain_texts(node);
    std::vector<std::optional<types::SealedText>> found(entries.size());
    parallel_for(entries.size(), [&](std::size_t index) { found[index] = text_with_body(node, entries[index]); });
    std::vector<types::SealedText> texts;
    for (auto& text : found) {
        if (text) texts.push_back(*std::move(text));
    }
    return texts;
}

Result<void> restore_chain_text_bodies(NodeState& node) {
    const std::map<types::TextBind, types::SealedText> bodies = bodies_of_hollow_texts(node);
    if (bodies.empty()) return {};
    KOV_TRY(as_consensus(node.chain_store->rewrite_texts([&](types::SealedText& text) {
        const auto body = bodies.find(text.bind);
        if (!is_hollow(text) || body == bodies.end()) return false;
        fill_from_body(text, body->second);
        return true;
    })));
    for (const auto& [bind, body] : bodies) node.text_store().shred_body(bind);
    ignore_failure(node.text_store().save_index());
    return resync_from_store(node);
}

}  // namespace kov::node
