#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "base/bytes.h"
#include "base/secret.h"

/// SHA-256 (FIPS 180-4), and HMAC (RFC 2104) and HKDF (RFC 5869) over it.
namespace kov::crypto {

using Sha256Digest = ByteArray<32>;

Sha256Digest sha256(ByteView message);

/// A running hash of public data.
class Sha256 {
public:
    Sha256();
    Sha256& update(ByteView bytes);

    /// The digest of everything so far; more may follow.
    Sha256Digest digest() const;

private:
    /// The library's state, kept opaque so that its header stays out of this one.
    alignas(8) std::array<std::byte, 104> state_;
};

/// Also HKDF-Extract, with the salt as `key` and the input key material as `message`.
Secret<32> hmac_sha256(ByteView key, ByteView message);

/// The same over the pieces of a message, one after the other.
Secret<32> hmac_sha256(ByteView key, std::initializer_list<ByteView> message);

/// HKDF-Expand for an output of 32 bytes.
Secret<32> hkdf_sha256_expand_block(ByteView prk, ByteView info);

/// HKDF-Expand. `output` holds at most 255 blocks of 32 bytes.
void hkdf_sha256_expand(ByteView prk, ByteView info, ByteSpan output);

/// HKDF-Extract, then HKDF-Expand to `SIZE` bytes.
template <size_t SIZE>
Secret<SIZE> hkdf_sha256(ByteView salt, ByteView input_key, ByteView info) {
    Secret<SIZE> output;
    hkdf_sha256_expand(hmac_sha256(salt, input_key), info, output);
    return output;
}

}  // namespace kov::crypto
