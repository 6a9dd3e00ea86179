#include "net/link_identity.h"

#include "crypto/sha256.h"
#include "platform/random.h"
#include "vault/node_secrets.h"
#include "vault/secret_names.h"

namespace kov::net {
namespace {

constexpr size_t SEED_BYTES = crypto::XWingSeed::size();

LinkIdentity identity_of_seed(const crypto::XWingSeed& seed) {
    crypto::XWingKeyMaterial key = crypto::xwing_keygen_from_seed(seed);
    const crypto::XWingPublicKey public_key = crypto::xwing_public_key(key);
    return {std::move(key), public_key, link_id_of_key(public_key)};
}

SecretBytes new_link_identity_seed() {
    SecretBytes seed(SEED_BYTES);
    platform::random_fill(seed);
    return seed;
}

}  // namespace

LinkId link_id_of_key(ByteView public_key) {
    return {crypto::Sha256().update(bytes_of("KOV-LINK/1/id")).update(public_key).digest()};
}

Result<LinkIdentity> link_identity_from_key(ByteView seed) {
    if (seed.size() != SEED_BYTES) return fail("link key is not 32 bytes");
    return identity_of_seed(crypto::XWingSeed(seed));
}

LinkIdentity random_link_identity() {
    return identity_of_seed(platform::random_secret<SEED_BYTES>());
}

Result<LinkIdentity> open_or_create_link_identity(const Path& data) {
    vault::NodeKey key = KOV_TRY(vault::load_or_create_node_key(data, vault::LINK_IDENTITY, new_link_identity_seed));
    LinkIdentity identity = KOV_TRY(link_identity_from_key(key.secret));
    identity.stand_in_reason = std::move(key.stand_in_reason);
    return identity;
}

Result<void> require_lasting_identity(const LinkIdentity& identity) {
    if (identity.stand_in_reason) return fail(*identity.stand_in_reason);
    return {};
}

}  // namespace kov::net
