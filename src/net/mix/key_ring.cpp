#include "net/mix/key_ring.h"

#include "base/hex.h"
#include "hash/blake2s.h"
#include "platform/random.h"
#include "vault/node_secrets.h"

namespace kov::net {
namespace {

constexpr size_t SEED_BYTES = crypto::XWingSeed::size();

}  // namespace

Result<MixKeyRing> mix_key_ring_from_secret(ByteView secret) {
    if (secret.size() != SEED_BYTES && secret.size() != 2 * SEED_BYTES) return fail("mix key is not a mix key");
    MixKeyRing ring{{}, hash::Blake2s("kov.mix.ad.xmss.v1").update(secret.first(SEED_BYTES)).finish_secret()};
    for (ByteReader seeds(secret); !seeds.at_end();) {
        ring.keys.push_back(crypto::xwing_keygen_from_seed(crypto::XWingSeed(*seeds.take(SEED_BYTES))));
    }
    return ring;
}

Result<MixKeyRing> open_or_create_mix_key(const Path& data) {
    const vault::NodeKey key = KOV_TRY(vault::load_or_create_node_key(
        data, vault::MIX_KEY, [] { return concat<SecretBytes>(platform::random_secret<SEED_BYTES>()); }));
    // Every use of the ring publishes its key, and a stand-in would be gone with the process.
    if (key.stand_in_reason) return fail(*key.stand_in_reason);
    return mix_key_ring_from_secret(key.secret);
}

std::string mix_public_key_hex(const MixKeyRing& ring) {
    return to_hex(crypto::xwing_public_key(ring.keys.front()));
}

}  // namespace kov::net
