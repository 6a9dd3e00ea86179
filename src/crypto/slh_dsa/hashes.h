#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"

/// The addressed hashes of SLH-DSA-SHAKE-192s (FIPS 205, sections 4.2 and 11.1).
namespace kov::crypto::slh {

constexpr size_t NODE_BYTES = 24;

using Node = ByteArray<NODE_BYTES>;

enum class Purpose : uint32_t { WotsHash, WotsPublicKey, Tree, ForsTree, ForsRoots, WotsSecret, ForsSecret };

/// Where in the whole structure a hash stands. Fields that a purpose does not use are zero.
struct Address {
    uint64_t tree = 0;
    uint32_t layer = 0;
    Purpose purpose = Purpose::WotsHash;
    uint32_t key_pair = 0;
    uint32_t chain_or_height = 0;
    uint32_t step_or_index = 0;
};

/// F, H, T and PRF are all SHAKE256(PK.seed, address, nodes). This computes one for each address, side by side in the
/// hash lanes. `inputs` holds the same number of nodes for each; `outputs` may be the front of `inputs`.
void hash_many(const Node& pk_seed, std::span<const Address> addresses, std::span<const Node> inputs,
               std::span<Node> outputs);

inline Node hash_one(const Node& pk_seed, const Address& address, std::span<const Node> inputs) {
    Node output;
    hash_many(pk_seed, {&address, 1}, inputs, {&output, 1});
    return output;
}

}  // namespace kov::crypto::slh
