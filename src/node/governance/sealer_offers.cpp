#include "node/governance/sealer_offers.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "types/authority_seal.h"
#include "types/payment_address.h"

namespace kov::node {
namespace {

bool is_sealed_with(ByteView seal, std::uint8_t alg) {
    const auto signer = sovereign_id_of_seal(seal);
    return signer && signer->alg == alg;
}

}  // namespace

Result<types::SealerAdd> make_sealer_offer(Authority& authority, const ChainView& chain,
                                           std::string_view payout_address) {
    const types::PaymentAddress address = KOV_TRY(types::parse_payment_address(payout_address));
    if (!address.spend_owner) return fail("payout address cannot receive notes");

    types::SealerAdd offer;
    offer.xmss_root = authority.xmss_root();
    offer.slh_pk = to_bytes(authority.slh_pk());
    offer.payout_owner = types::address_owner_tag(address);
    offer.payout_addr = trim(payout_address);
    const types::Digest digest = types::sealer_offer_digest(offer.xmss_root, offer.slh_pk, offer.payout_owner);

    const AuthorityLock lock = KOV_TRY(authority.lock());
    offer.offer_xmss = KOV_TRY(authority.seal_with_xmss(lock, digest, chain));
    const crypto::SlhKeypair keypair = KOV_TRY(authority.load_restore_slh_key());
    offer.offer_slh = types::sign_authority_seal_slh(keypair, digest, offer.xmss_root);
    return offer;
}

Result<void> queue_sealer_join(std::vector<types::SealerAdd>& queue, types::SealerAdd offer, const SealerSet& sealers) {
    const types::SovereignId id = KOV_TRY(check_sealer_offer(offer));
    // With two seals by one key, an offer could name somebody else's key as its other one.
    if (!is_sealed_with(offer.offer_xmss, types::SEAL_ALG_XMSS) ||
        !is_sealed_with(offer.offer_slh, types::SEAL_ALG_SLH)) {
        return fail("offer is not signed by this sealer");
    }

    const LiveSealer* member = sealers.find(id);
    const bool names_first_payout = member && !member->has_payout();
    if (sealers.live().size() >= MAX_SEALERS && !names_first_payout) return fail("sealer set is full");
    if (member && !names_first_payout) return fail("that sealer is already live");

    const auto is_same_sealer = [&](const types::SealerAdd& queued) {
        return queued.xmss_root == offer.xmss_root && queued.slh_pk == offer.slh_pk;
    };
    if (std::ranges::any_of(queue, is_same_sealer)) return {};
    if (queue.size() >= MAX_SEALER_CHANGES_PER_BLOCK) return fail("too many sealer joins in this block");
    queue.push_back(std::move(offer));
    return {};
}

}  // namespace kov::node
