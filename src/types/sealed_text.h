#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/json/declare.h"
#include "types/enums.h"
#include "types/ids.h"
#include "types/tx.h"

namespace kov::types {

/// The leading zero bits of a stamp, the small proof of work that every text carries.
inline constexpr uint32_t TEXT_STAMP_BITS = 8;

/// The largest attachment and the room that sealing it may add.
inline constexpr uint64_t MAX_TEXT_CIPHERTEXT_BYTES = (uint64_t{1} << 31) + 262'144;

/// A text, picture or video encrypted to its receiver. A number that is 0, or a digest that is all zero, is not set.
///
/// `sent_at`, `keep_secs` and `media` enter no digest, so nothing vouches for them.
struct SealedText {
    TextBind bind{};
    /// The ciphertext is the body. It is empty where the text is held without it.
    EncryptedNote enc;
    uint64_t stamp = 0;
    uint64_t expires_at = 0;
    /// text_drop_id() of the token inside the body.
    Digest drop_commit{};
    uint64_t sent_at = 0;
    uint64_t keep_secs = 0;
    Digest body_hash{};
    uint64_t fee_base = 0;
    /// The output, in the same block, that pays the fee.
    NoteCommitment fee_cm;
    MediaKind media = MediaKind::Text;

    bool operator==(const SealedText&) const = default;
};

/// Removes the text named by `bind`, when `token` opens that text's `drop_commit`.
struct TextDrop {
    TextBind bind{};
    DropToken token{};

    bool operator==(const TextDrop&) const = default;
};

KOV_JSON_DECLARE(SealedText);
KOV_JSON_DECLARE(TextDrop);

bool has_body_hash(const SealedText& text);

/// When the text ends: `sent_at` + `keep_secs` if both are set, else `expires_at`. None when it never does.
std::optional<uint64_t> text_end_time(const SealedText& text);
bool text_has_ended(const SealedText& text, std::uint64_t time);

/// Names a body, so that the rest of its text can travel and be checked without it.
Digest text_body_hash(const EncryptedNote& enc);
Digest text_drop_id(const DropToken& token, const TextBind& bind);

/// All that a stamp commits to.
Digest text_stamp_body_hash(const SealedText& text);
/// Sets `body_hash`, if there is a body, and the lowest `stamp` that passes. Returns that stamp's leading zero bits.
uint32_t stamp_sealed_text(SealedText& text);
/// Also checks that a body, where present, matches `body_hash` and is not too long.
bool check_text_stamp(const SealedText& text);

/// The copy that blocks carry. If `text` has a body hash, the copy has the same stamp and the same leaf.
SealedText sealed_text_without_body(const SealedText& text);

Digest text_leaf_hash(const SealedText& text);
/// The older root, which needs the bodies.
Digest text_root_v1(std::span<const SealedText> texts);
/// The root over the leaves, which outlives the bodies.
Digest text_root_v2(std::span<const SealedText> texts);
Digest text_forest_root(std::span<const Digest> pack_roots);

}  // namespace kov::types
