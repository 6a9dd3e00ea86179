#include "node/lab_authority.h"

#include "crypto/slh_dsa.h"
#include "platform/random.h"
#include "types/authority_seal.h"

namespace kov::node {

void lab_seal_block(types::Block& block) {
    static const crypto::XmssSeed seed = platform::random_secret<32>();
    // Nothing is ever signed with the second key, so it needs no secret half.
    static const auto slh_pk = platform::random_array<sizeof(crypto::SlhPublicKey)>();
    crypto::XmssKey key(seed);
    auto seal = types::sign_authority_seal_xmss(key, types::seal_preimage(block), slh_pk);
    if (!seal) panic(fmt::format("lab seal: {}", seal.error()));
    block.authority_seal = *std::move(seal);
}

}  // namespace kov::node
