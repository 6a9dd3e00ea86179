#include "crypto/slh_dsa.h"

#include <array>
#include <bit>

#include "crypto/constant_time.h"
#include "crypto/slh_dsa/trees.h"
#include "hash/keccak.h"

namespace kov::crypto {
namespace {

using namespace slh;

/// What goes before the message in the pure form: the form's number, and the length of the empty context.
constexpr ByteArray<2> PURE_PREFIX{0, 0};

constexpr size_t FORS_DIGEST_BYTES = (FORS_TREES * FORS_HEIGHT + 7) / 8;
constexpr unsigned TREE_BITS = (LAYERS - 1) * XMSS_HEIGHT;
constexpr size_t TREE_BYTES = (TREE_BITS + 7) / 8;
constexpr size_t LEAF_BYTES = (XMSS_HEIGHT + 7) / 8;

// The three structs below have the standard's byte layout.

struct PublicKey {
    Node seed;
    Node root;
};

struct SecretKey {
    Node seed;
    Node prf;
    PublicKey pk;
};

struct Signature {
    Node randomizer;
    ForsSignature fors;
    std::array<XmssTreeSignature, LAYERS> layers;
};

/// What a message selects: a FORS key under the hypertree, and the leaves of it to open.
struct Selection {
    Position position;
    ForsIndices indices;
};

constexpr uint64_t low_bits(uint64_t value, unsigned count) {
    return value & ((uint64_t{1} << count) - 1);
}

uint64_t big_endian(ByteView bytes) {
    uint64_t value = 0;
    for (const uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

Selection select_leaves(const Node& randomizer, const PublicKey& pk, ByteView message) {
    hash::Sponge sponge(hash::SHAKE256);
    sponge.absorb(randomizer).absorb(pk.seed).absorb(pk.root).absorb(PURE_PREFIX).absorb(message);
    const auto fors_digest = sponge.squeeze<ByteArray<FORS_DIGEST_BYTES>>();

    Selection selection{};
    selection.position.tree = low_bits(big_endian(sponge.squeeze<ByteArray<TREE_BYTES>>()), TREE_BITS);
    selection.position.leaf =
        static_cast<uint32_t>(low_bits(big_endian(sponge.squeeze<ByteArray<LEAF_BYTES>>()), XMSS_HEIGHT));
    for (size_t bit = 0; bit < size_t{FORS_TREES} * FORS_HEIGHT; ++bit) {
        uint32_t& index = selection.indices[bit / FORS_HEIGHT];
        index = index << 1 | ((fors_digest[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return selection;
}

/// The leaf that signs the root of this position's tree.
Position parent_of(const Position& position) {
    return {position.layer + 1, position.tree >> XMSS_HEIGHT,
            static_cast<uint32_t>(low_bits(position.tree, XMSS_HEIGHT))};
}

Signature sign(const SecretKey& key, ByteView message) {
    Signature signature;
    // The deterministic variant puts PK.seed in the place of fresh randomness.
    hash::Sponge prf(hash::SHAKE256);
    prf.absorb(key.prf).absorb(key.pk.seed).absorb(PURE_PREFIX).absorb(message);
    signature.randomizer = made_public(prf.squeeze<Node>());

    const Seeds seeds{key.seed, key.pk.seed};
    auto [position, indices] = select_leaves(signature.randomizer, key.pk, message);
    signature.fors = fors_sign(seeds, position, indices);
    Node node = fors_public_key_from_signature(key.pk.seed, position, indices, signature.fors);
    for (XmssTreeSignature& layer : signature.layers) {
        layer = xmss_tree_sign(seeds, position, node);
        node = xmss_tree_root_from_signature(key.pk.seed, position, node, layer);
        position = parent_of(position);
    }
    return signature;
}

bool verify(const PublicKey& pk, ByteView message, const Signature& signature) {
    auto [position, indices] = select_leaves(signature.randomizer, pk, message);
    Node node = fors_public_key_from_signature(pk.seed, position, indices, signature.fors);
    for (const XmssTreeSignature& layer : signature.layers) {
        node = xmss_tree_root_from_signature(pk.seed, position, node, layer);
        position = parent_of(position);
    }
    return node == pk.root;
}

template <class Layout>
ByteSpan bytes_of_layout(Layout& layout) {
    return {reinterpret_cast<uint8_t*>(&layout), sizeof layout};
}

static_assert(sizeof(SecretKey) == SLH_SECRET_KEY_BYTES);

}  // namespace

Result<SlhKeypair> slh_keypair_from_seed(ByteView seed) {
    if (seed.size() != SLH_SEED_BYTES) return fail("the SLH-DSA seed must be {} bytes", SLH_SEED_BYTES);
    Wiped<SecretKey> key;
    copy_bytes(bytes_of_layout(key), seed);
    // The last third of the seed is the first half of the public key.
    key.pk.seed = made_public(key.pk.seed);
    key.pk.root = xmss_tree_root({key.seed, key.pk.seed}, LAYERS - 1, 0);
    return SlhKeypair{Secret<SLH_SECRET_KEY_BYTES>(bytes_of_layout(key)), std::bit_cast<SlhPublicKey>(key.pk)};
}

Bytes slh_sign(const SlhKeypair& keypair, ByteView message) {
    Wiped<SecretKey> key;
    copy_bytes(bytes_of_layout(key), keypair.sk);
    return to_bytes(std::bit_cast<ByteArray<SLH_SIGNATURE_BYTES>>(sign(key, message)));
}

bool slh_verify(ByteView public_key, ByteView message, ByteView signature) {
    return public_key.size() == SLH_PUBLIC_KEY_BYTES && signature.size() == SLH_SIGNATURE_BYTES &&
           verify(std::bit_cast<PublicKey>(to_array<SLH_PUBLIC_KEY_BYTES>(public_key)), message,
                  std::bit_cast<Signature>(to_array<SLH_SIGNATURE_BYTES>(signature)));
}

}  // namespace kov::crypto
