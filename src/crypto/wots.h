#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "base/bytes.h"
#include "base/secret.h"

/// WOTS+, the one-time signature under each leaf of an XMSS^MT tree. The layout is RFC 8391's for n = 32 and w = 16;
/// the hashes are tagged BLAKE2s.
namespace kov::crypto {

constexpr size_t WOTS_CHAINS = 67;

/// A chain value, a public-key hash or a tree node.
using HashNode = ByteArray<32>;

/// May sign one message only.
struct WotsKey {
    Secret<32> seed;
    HashNode pk_seed{};
};

/// As it travels: a valid one holds `WOTS_CHAINS` values, one read from outside may hold any number.
struct WotsSignature {
    HashNode pk_seed{};
    std::vector<HashNode> chains;

    bool operator==(const WotsSignature&) const = default;
};

/// The public-key hash of each key, computed side by side in the hash lanes. One length for both spans.
void wots_public_keys(std::span<const WotsKey> keys, std::span<HashNode> hashes);

WotsSignature wots_sign(const WotsKey& key, ByteView message);

/// The public-key hash under which the signature holds for `message`; it is for the caller to compare. Nothing when
/// the number of chain values is wrong.
std::optional<HashNode> wots_public_key_from_signature(ByteView message, const WotsSignature& signature);

}  // namespace kov::crypto
