#include "node/consensus/sealer_set.h"

#include <algorithm>

#include "node/consensus/verified.h"
#include "types/authority_seal.h"
#include "types/payment_address.h"

namespace kov::node {

using types::SovereignId;

namespace {

SovereignId id_of(const types::SealerAdd& addition) {
    return types::sovereign_id_hash(addition.xmss_root, addition.slh_pk);
}

Result<void> check_additions(const types::Block& block, const SovereignId& signer, const SealerSet& sealers) {
    if (block.sealer_adds.size() > MAX_SEALER_CHANGES_PER_BLOCK) return fail("too many sealer joins in this block");
    std::size_t members = std::max<std::size_t>(sealers.live().size(), 1);
    for (const types::SealerAdd& addition : block.sealer_adds) {
        const SovereignId id = KOV_TRY(prefixed(check_sealer_offer(addition), "sealer offer refused"));
        if (sealers.empty() && id != signer) return fail("first sealer add must be the machine that stamped genesis");
        const LiveSealer* member = sealers.find(id);
        if (member && member->has_payout()) return fail("that sealer is already live");
        if (!member && ++members > MAX_SEALERS) return fail("sealer set is full");
    }
    return {};
}

/// The signer is live and cannot remove itself, so no block can empty the set.
Result<void> check_removals(const types::Block& block, const SovereignId& signer, const SealerSet& sealers) {
    if (block.sealer_revokes.size() > MAX_SEALER_CHANGES_PER_BLOCK) {
        return fail("too many sealer removals in this block");
    }
    types::SovereignIdSet removed;
    for (const SovereignId& id : block.sealer_revokes) {
        if (id == signer) return fail("a stamp cannot remove itself");
        if (!sealers.contains(id)) return fail("revoke is not a live sealer");
        if (std::ranges::count(block.sealer_adds, id, id_of) > 0) return fail("cannot add and remove the same sealer");
        if (!removed.insert(id).second) return fail("duplicate sealer revoke");
    }
    return {};
}

}  // namespace

bool LiveSealer::has_payout() const {
    return !all_zero(payout_owner);
}

bool SealerSet::apply(const HashedBlock& hashed) {
    const std::optional<SealSigner>& signer = hashed.signer();
    if (!signer) return false;
    const bool retires = signer->alg == types::SEAL_ALG_SLH && slh_sealer_ids_.insert(signer->sovereign_id).second;
    const bool founds = live_.empty();
    if (founds) {
        live_.push_back({.payout_addr = {},
                         .slh_pk = signer->slh_pk,
                         .sovereign_id = signer->sovereign_id,
                         .xmss_root = signer->xmss_root});
    }

    const types::Block& block = hashed.block();
    const bool carries_changes = !block.sealer_revokes.empty() || !block.sealer_adds.empty();
    if (!carries_changes || !contains(signer->sovereign_id)) return retires || founds;
    for (const SovereignId& id : block.sealer_revokes) {
        if (id == signer->sovereign_id) continue;
        std::erase_if(live_, [&](const LiveSealer& member) { return member.sovereign_id == id; });
    }
    for (const types::SealerAdd& addition : block.sealer_adds) add(addition);
    return true;
}

void SealerSet::add(const types::SealerAdd& addition) {
    if (addition.slh_pk.size() != crypto::SLH_PUBLIC_KEY_BYTES) return;
    const LiveSealer joining{
        .payout_addr = addition.payout_addr,
        .slh_pk = to_array<crypto::SLH_PUBLIC_KEY_BYTES>(addition.slh_pk),
        .sovereign_id = id_of(addition),
        .payout_owner = addition.payout_owner,
        .xmss_root = addition.xmss_root,
    };
    const auto member = std::ranges::find(live_, joining.sovereign_id, &LiveSealer::sovereign_id);
    if (member == live_.end()) {
        if (live_.size() < MAX_SEALERS) live_.push_back(joining);
    } else if (!member->has_payout()) {
        *member = joining;
    }
}

const LiveSealer* SealerSet::find(const SovereignId& id) const {
    const auto member = std::ranges::find(live_, id, &LiveSealer::sovereign_id);
    return member == live_.end() ? nullptr : &*member;
}

const LiveSealer* SealerSet::find_by_slh_key(ByteView slh_pk) const {
    const auto member = std::ranges::find_if(live_, [&](const LiveSealer& m) { return bytes_equal(m.slh_pk, slh_pk); });
    return member == live_.end() ? nullptr : &*member;
}

Result<SovereignId> check_sealer_offer(const types::SealerAdd& offer) {
    const SovereignId id = KOV_TRY(verify_offer_seals(offer));
    const types::PaymentAddress address = KOV_TRY(types::parse_payment_address(offer.payout_addr));
    if (!address.spend_owner || types::address_owner_tag(address) != offer.payout_owner) {
        return fail("payout is not this address");
    }
    return id;
}

Result<SovereignId> check_block_seal(const HashedBlock& block, const types::SovereignIdSet& retired) {
    if (block.block().authority_seal.empty()) return fail("block has no seal");
    return prefixed(verify_block_seal(block, retired), "seal refused");
}

Result<void> check_sealer_changes(const HashedBlock& block, const SealerSet& sealers) {
    const SovereignId signer = KOV_TRY(check_block_seal(block, sealers.slh_sealer_ids()));
    if (!sealers.empty() && !sealers.contains(signer)) return fail("seal is not from a live sealer");
    KOV_TRY(check_additions(block.block(), signer, sealers));
    return check_removals(block.block(), signer, sealers);
}

}  // namespace kov::node
