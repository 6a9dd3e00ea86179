#include "proof/fri/digest.h"

#include "hash/keccak.h"

namespace kov::proof {
namespace {

KeccakDigest keccak25(ByteView message) {
    return {to_array<KeccakDigest::SIZE>(ByteView(hash::keccak256(message)).first(KeccakDigest::SIZE))};
}

}  // namespace

std::array<Fp, 4> digest_to_elements(const KeccakDigest& digest) {
    constexpr std::size_t CHUNK = 7;
    std::array<Fp, 4> elements;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        std::uint64_t word = 0;
        std::memcpy(&word, &digest.bytes[i * CHUNK], std::min(CHUNK, KeccakDigest::SIZE - i * CHUNK));
        elements[i] = Fp(word);
    }
    return elements;
}

KeccakDigest keccak25_hash_field_elements(std::span<const Fp> elements) {
    return keccak25(element_bytes(elements));
}

KeccakDigest keccak25_leaf_digest(std::span<const Fp> leaf) {
    if (leaf.size() > MAX_UNHASHED_LEAF) return keccak25_hash_field_elements(leaf);
    KeccakDigest digest;
    copy_bytes(digest.bytes, element_bytes(leaf));
    return digest;
}

KeccakDigest keccak25_two_to_one(const KeccakDigest& left, const KeccakDigest& right) {
    return keccak25(concat(left.bytes, right.bytes));
}

}  // namespace kov::proof
