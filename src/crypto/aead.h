#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/secret.h"

/// ChaCha20 and its authenticated forms. A key must never meet the same nonce twice.
namespace kov::crypto {

constexpr size_t AEAD_TAG_BYTES = 16;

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

/// Opens `sealed` where it lies and returns its front, now the plaintext. After a failure its content is lost.
std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const ChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed);
std::optional<ByteSpan> aead_open_in_place(const AeadKey& key, const XChaChaNonce& nonce, ByteView associated,
                                           ByteSpan sealed);

/// XORs `data` with the bare ChaCha20 key stream, from block 0. Nothing authenticates the result.
void chacha20_xor(const AeadKey& key, const ChaChaNonce& nonce, ByteSpan data);

}  // namespace kov::crypto
