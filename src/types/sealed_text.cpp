#include "types/sealed_text.h"

#include "base/arithmetic.h"
#include "types/digest_fields.h"
#include "types/work.h"

namespace kov::types {
namespace {

/// Absent for a free text, whose digests are those of the time before fees.
void absorb_text_fee(Blake2s& state, const SealedText& text) {
    if (text.fee_base == 0 && text.fee_cm.is_zero()) return;
    state.update("kov.text.fee.v1").le<uint64_t>(text.fee_base).update(text.fee_cm);
}

void absorb_text_head(Blake2s& state, const SealedText& text) {
    state.update(text.bind).update(text.enc.epk).update(text.enc.nonce).update(text.body_hash);
}

uint32_t stamp_bits(const Digest& stamp_body, uint64_t stamp) {
    return leading_zero_bits(Blake2s("kov.text.stamp.v2").update(stamp_body).le<uint64_t>(stamp).finish());
}

bool has_sound_body(const SealedText& text) {
    if (text.enc.ciphertext.empty()) return has_body_hash(text);
    if (text.enc.ciphertext.size() > MAX_TEXT_CIPHERTEXT_BYTES) return false;
    return !has_body_hash(text) || text_body_hash(text.enc) == text.body_hash;
}

}  // namespace

bool has_body_hash(const SealedText& text) {
    return text.body_hash != Digest{};
}

std::optional<uint64_t> text_end_time(const SealedText& text) {
    if (text.sent_at != 0 && text.keep_secs != 0) return saturating_add(text.sent_at, text.keep_secs);
    if (text.expires_at != 0) return text.expires_at;
    return std::nullopt;
}

bool text_has_ended(const SealedText& text, std::uint64_t time) {
    const auto end = text_end_time(text);
    return end && *end <= time;
}

Digest text_body_hash(const EncryptedNote& enc) {
    Blake2s state("kov.text.body.v2");
    absorb_note(state, enc);
    return state.finish();
}

Digest text_drop_id(const DropToken& token, const TextBind& bind) {
    return Blake2s("kov.text.drop.v1").update(token).update(bind).finish();
}

Digest text_stamp_body_hash(const SealedText& text) {
    Blake2s state;
    if (has_body_hash(text)) {
        absorb_text_head(state.update("kov.text.stamp.body.v3"), text);
    } else {
        absorb_note(state.update("kov.text.stamp.body.v2").update(text.bind), text.enc);
    }
    absorb_text_fee(state.le<uint64_t>(text.expires_at).update(text.drop_commit), text);
    return state.finish();
}

uint32_t stamp_sealed_text(SealedText& text) {
    if (!text.enc.ciphertext.empty()) text.body_hash = text_body_hash(text.enc);
    const Digest body = text_stamp_body_hash(text);
    for (text.stamp = 0;; ++text.stamp) {
        if (const uint32_t bits = stamp_bits(body, text.stamp); bits >= TEXT_STAMP_BITS) return bits;
    }
}

bool check_text_stamp(const SealedText& text) {
    return has_sound_body(text) && stamp_bits(text_stamp_body_hash(text), text.stamp) >= TEXT_STAMP_BITS;
}

SealedText sealed_text_without_body(const SealedText& text) {
    return {.bind = text.bind,
            .enc = {.epk = text.enc.epk, .nonce = text.enc.nonce, .ciphertext = {}},
            .stamp = text.stamp,
            .expires_at = text.expires_at,
            .drop_commit = text.drop_commit,
            .body_hash = has_body_hash(text) ? text.body_hash : text_body_hash(text.enc),
            .fee_base = text.fee_base,
            .fee_cm = text.fee_cm};
}

Digest text_leaf_hash(const SealedText& text) {
    Blake2s state("kov.text.leaf.v2");
    absorb_text_head(state, text);
    absorb_text_fee(state.le<uint64_t>(text.stamp).le<uint64_t>(text.expires_at).update(text.drop_commit), text);
    return state.finish();
}

Digest text_root_v1(std::span<const SealedText> texts) {
    Blake2s state("kov.text.root.v1");
    for (const SealedText& text : texts) absorb_whole_text(state, text);
    return state.finish();
}

Digest text_root_v2(std::span<const SealedText> texts) {
    Blake2s state("kov.text.root.v2");
    state.le<uint64_t>(texts.size());
    for (const SealedText& text : texts) state.update(text_leaf_hash(text));
    return state.finish();
}

Digest text_forest_root(std::span<const Digest> pack_roots) {
    return list_digest("kov.text.forest.v1", pack_roots);
}

}  // namespace kov::types
