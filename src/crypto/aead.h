#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/secret.h"

/// ChaCha20 and its authenticated forms. A key must never meet the same nonce twice.
namespace kov::crypto {

constexpr size_t AEAD_TAG_BYTES = 16;
/// One block of the ChaCha20 key stream.
constexpr size_t AEAD_HEAD_MAX_BYTES = 64;

using AeadKey = Secret<32>;

/// The type of the nonce selects the cipher: ChaCha20-Poly1305 (RFC 8439) for this one...
using ChaChaNonce = ByteArray<12>;
/// ...and XChaCha20-Poly1305 for this one, which is long enough to be drawn at random.
using XChaChaNonce = ByteArray<24>;

/// Returns the ciphertext followed by the tag.
Bytes aead_seal(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated, ByteView plaintext);
Bytes aead_seal(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated, ByteView plaintext);

/// Returns the plaintext, or nothing when `sealed` is shorter than a tag or the tag does not match.
std::optional<SecretBytes> aead_open(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                     ByteView sealed);
std::optional<SecretBytes> aead_open(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                     ByteView sealed);

/// Seals into `sealed`, which must be `AEAD_TAG_BYTES` longer than `plaintext`. To seal in place, pass the front of
/// `sealed` as the plaintext; the two must not overlap in any other way.
void aead_seal_into(ByteSpan sealed, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                    ByteView plaintext);
void aead_seal_into(ByteSpan sealed, const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                    ByteView plaintext);

/// Seals `head` followed by `body`, exactly as aead_seal_into() seals the two joined, but reads the body where it
/// lies: a record that frames a slice of a larger message then costs no copy. `head` is at most `AEAD_HEAD_MAX_BYTES`
/// long, and `sealed`, one tag longer than both together, overlaps neither.
void aead_seal_joined(ByteSpan sealed, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated, ByteView head,
                      ByteView body);

/// Opens `sealed` where it lies and returns its front, now the plaintext. After a failure its content is lost.
std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed);
std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed);

/// Opens `sealed` into `plaintext`, one tag shorter, which it must not overlap. Returns false when the tag does not
/// match, and `plaintext` then holds nothing of worth.
[[nodiscard]] bool aead_open_into(ByteSpan plaintext, const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                  ByteView sealed);

/// XORs `data` with the bare ChaCha20 key stream, from block 0. Nothing authenticates the result.
void chacha20_xor(const AeadKey& key, const ChaChaNonce& nonce, ByteSpan data);

}  // namespace kov::crypto
