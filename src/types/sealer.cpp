#include "types/sealer.h"

#include "types/authority_seal.h"
#include "types/digest_fields.h"

namespace kov::types {

SovereignId sovereign_id_hash(const crypto::XmssRoot& xmss_root, ByteView slh_pk) {
    return {Blake2s("kov.sovereign.id.v2").update(xmss_root).update(slh_pk).finish()};
}

Digest sealer_offer_digest(const crypto::XmssRoot& xmss_root, ByteView slh_pk, const OwnerTag& payout_owner) {
    return Blake2s("kov.sealer.offer.v1")
        .update(CHAIN_TAG)
        .update(xmss_root)
        .sized(slh_pk)
        .update(payout_owner)
        .finish();
}

Result<SovereignId> verify_sealer_offer(const SealerAdd& offer) {
    if (offer.payout_owner == OwnerTag{}) return fail("sealer payout is missing");
    const Digest digest = sealer_offer_digest(offer.xmss_root, offer.slh_pk, offer.payout_owner);
    const SovereignId first_signer = KOV_TRY(verify_authority_seal(digest, offer.offer_xmss, {}));
    const SovereignId second_signer = KOV_TRY(verify_authority_seal(digest, offer.offer_slh, {}));
    const SovereignId id = sovereign_id_hash(offer.xmss_root, offer.slh_pk);
    if (first_signer != id || second_signer != id) return fail("offer is not signed by this sealer");
    return id;
}

}  // namespace kov::types
