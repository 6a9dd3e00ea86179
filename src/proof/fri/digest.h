#pragma once

#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "proof/field/goldilocks.h"

namespace kov::proof {

/// The first 25 bytes of a Keccak-256 hash: a node of the proof system's Merkle trees.
struct KeccakDigest {
    static constexpr std::size_t SIZE = 25;

    ByteArray<SIZE> bytes{};

    friend bool operator==(const KeccakDigest&, const KeccakDigest&) = default;
};

/// A leaf of up to this many elements fits into a digest, and is copied there instead of being hashed.
inline constexpr std::size_t MAX_UNHASHED_LEAF = KeccakDigest::SIZE / sizeof(Fp);

/// The elements as they are hashed: canonical little-endian words, which is how they lie in memory.
inline ByteView element_bytes(std::span<const Fp> elements) {
    return {reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size_bytes()};
}

/// The digest in chunks of seven bytes, each of which is below p: how a transcript observes it.
std::array<Fp, 4> digest_to_elements(const KeccakDigest& digest);

KeccakDigest keccak25_hash_field_elements(std::span<const Fp> elements);

KeccakDigest keccak25_leaf_digest(std::span<const Fp> leaf);

KeccakDigest keccak25_two_to_one(const KeccakDigest& left, const KeccakDigest& right);

}  // namespace kov::proof
