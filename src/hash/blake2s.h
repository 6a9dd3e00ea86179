#pragma once

#include <string_view>

#include "base/bytes.h"
#include "base/secret.h"

namespace kov::hash {

constexpr size_t BLAKE2S_BLOCK_BYTES = 64;

/// BLAKE2s-256 without a key (RFC 7693): `Blake2s("kov.x.v1").le<uint64_t>(height).update(id).finish()`.
///
/// A copy continues from the same point. The state is wiped when it dies.
class Blake2s {
public:
    Blake2s();
    /// Starts with a domain tag, which enters as its bare characters.
    explicit Blake2s(std::string_view tag) : Blake2s() { update(tag); }

    Blake2s& update(ByteView bytes);
    Blake2s& update(std::string_view text) { return update(bytes_of(text)); }

    /// A little-endian number. Its width is part of the digest, so it must be spelled out.
    template <std::unsigned_integral T>
    Blake2s& le(std::type_identity_t<T> value) {
        return update(le_bytes(value));
    }

    /// The length in 64 bits, then the bytes.
    Blake2s& sized(ByteView bytes) { return le<uint64_t>(bytes.size()).update(bytes); }

    Bytes32 finish() const;
    Secret<32> finish_secret() const;

    /// The chaining value after the blocks compressed so far, which never include the block with the last byte. A
    /// kernel goes on from here when many messages share their first blocks.
    const std::array<uint32_t, 8>& midstate() const { return state_.chain; }

private:
    struct State {
        std::array<uint32_t, 8> chain;
        ByteArray<BLAKE2S_BLOCK_BYTES> pending;
        size_t pending_size;
        uint64_t compressed_size;
    };

    void finish_into(Bytes32& digest) const;

    Wiped<State> state_{};
};

Bytes32 blake2s(ByteView message);

/// Hashes one message per digest, as many at once as the processor has lanes. The messages are of one length and lie
/// end to end.
void blake2s_many(ByteView messages, std::span<Bytes32> digests);

}  // namespace kov::hash
