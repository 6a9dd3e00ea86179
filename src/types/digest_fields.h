#pragma once

#include <string_view>

#include "hash/blake2s.h"
#include "types/sealed_text.h"

/// The runs of fields that several digests share. Private to this library.
///
/// Every consensus digest is BLAKE2s-256 over a tag and then the fields, with nothing between them: numbers
/// little-endian in their own width, byte strings behind a 64-bit length, lists behind a count only where one is given.
namespace kov::types {

using hash::Blake2s;

/// Sets this chain's signatures apart from those of any other use of the same keys.
inline constexpr std::string_view CHAIN_TAG = "kov.chain.v1";

/// Each of a list of ids or digests.
template <class Range>
Blake2s& absorb_each(Blake2s& state, const Range& digests) {
    for (const auto& digest : digests) state.update(digest);
    return state;
}

/// The same, behind their count.
template <class Range>
Blake2s& absorb_counted(Blake2s& state, const Range& digests) {
    return absorb_each(state.le<uint64_t>(digests.size()), digests);
}

/// The digest of a tag and a counted list.
template <class Range>
Digest list_digest(std::string_view tag, const Range& digests) {
    Blake2s state(tag);
    return absorb_counted(state, digests).finish();
}

inline Blake2s& absorb_note(Blake2s& state, const EncryptedNote& enc) {
    return state.update(enc.epk).update(enc.nonce).sized(enc.ciphertext);
}

/// A text with its body, as the digests from before body hashes take it.
inline void absorb_whole_text(Blake2s& state, const SealedText& text) {
    absorb_note(state.update(text.bind), text.enc);
    state.le<uint64_t>(text.stamp).le<uint64_t>(text.expires_at).update(text.drop_commit);
}

}  // namespace kov::types
