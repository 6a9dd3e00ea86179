#include <gtest/gtest.h>

#include <functional>

#include "base/json/json.h"
#include "support/results.h"
#include "types/authority_seal.h"
#include "types/sealer.h"

namespace kov::types {
namespace {

using test::must;
using test::outcome;

/// A sealer and its offer, signed once for all tests.
struct Sealer {
    crypto::XmssKey key{crypto::XmssSeed(Bytes(32, 1))};
    crypto::SlhKeypair slh = must(crypto::slh_keypair_from_seed(Bytes(crypto::SLH_SEED_BYTES, 2)));
    SealerAdd offer{crypto::xmss_public_root(key), to_bytes(slh.pk), OwnerTag{3}};
    SovereignId id = sovereign_id_hash(offer.xmss_root, offer.slh_pk);
    Digest digest = sealer_offer_digest(offer.xmss_root, offer.slh_pk, offer.payout_owner);

    Sealer() {
        offer.offer_xmss = must(sign_authority_seal_xmss(key, digest, slh.pk));
        offer.offer_slh = sign_authority_seal_slh(slh, digest, offer.xmss_root);
    }
};

const Sealer& sealer() {
    static const Sealer made;
    return made;
}

std::string verify_changed(ByteView seal_bytes, const std::function<void(AuthoritySeal&)>& change) {
    AuthoritySeal seal = must(json::parse<AuthoritySeal>(seal_bytes));
    change(seal);
    return outcome(verify_authority_seal(sealer().digest, json::to_compact_bytes(seal), {}));
}

TEST(AuthoritySeal, EitherKeyNamesTheSameSealerUntilTheFirstIsRetired) {
    const auto& [key, slh, offer, id, digest] = sealer();
    EXPECT_EQ(key.next_index(), 1U);
    EXPECT_EQ(must(verify_authority_seal(digest, offer.offer_xmss, {SovereignId{}})), id);
    EXPECT_EQ(must(verify_authority_seal(digest, offer.offer_slh, {id})), id);
    EXPECT_EQ(outcome(verify_authority_seal(digest, offer.offer_xmss, {id})), "xmss path retired");
}

TEST(AuthoritySeal, BindsTheDigestAndTheKeyThatDidNotSign) {
    const SealerAdd& offer = sealer().offer;
    EXPECT_EQ(outcome(verify_authority_seal({}, offer.offer_xmss, {})), "verify failed");
    EXPECT_EQ(outcome(verify_authority_seal({}, offer.offer_slh, {})), "slh-dsa: verify failed");
    EXPECT_EQ(verify_changed(offer.offer_xmss, [](auto& seal) { seal.slh_pk[0] ^= 1; }), "verify failed");
    EXPECT_EQ(verify_changed(offer.offer_slh, [](auto& seal) { seal.xmss_root[0] ^= 1; }), "slh-dsa: verify failed");
}

TEST(AuthoritySeal, AMisshapenSealIsRefusedForItsFirstFault) {
    const Bytes& xmss = sealer().offer.offer_xmss;
    EXPECT_EQ(outcome(verify_authority_seal(sealer().digest, {}, {})), "missing seal");
    EXPECT_EQ(outcome(verify_authority_seal(sealer().digest, concat(xmss, bytes_of("x")), {})), "bad seal");
    EXPECT_EQ(verify_changed(xmss, [](auto& seal) { seal = {.alg = 3, .slh_pk = Bytes(47, 1)}; }),
              "second key missing");
    EXPECT_EQ(verify_changed(xmss, [](auto& seal) { seal.alg = 3; }), "seal algorithm");
    EXPECT_EQ(verify_changed(xmss, [](auto& seal) { seal.alg = SEAL_ALG_SLH; }), "missing slh signature");
    EXPECT_EQ(verify_changed(xmss, [](auto& seal) { seal.xmss_sig.reset(); }), "missing xmss signature");
    EXPECT_EQ(verify_changed(xmss, [](auto& seal) { seal.xmss_sig->layers.pop_back(); }), "bad path");
}

TEST(AuthoritySeal, AFailedSigningUsesNoIndex) {
    crypto::XmssKey key(sealer().key.seed(), 5);
    EXPECT_EQ(outcome(sign_authority_seal_xmss(key, {}, crypto::SlhPublicKey{})), "second key missing");
    EXPECT_EQ(key.next_index(), 5U);
    key.raise_index(crypto::XMSS_INDEX_LIMIT);
    EXPECT_EQ(outcome(sign_authority_seal_xmss(key, {}, sealer().slh.pk)), "exhausted");
}

TEST(SealerOffer, NeedsAPayoutAndTwoSealsOfItsOwnKeys) {
    const auto verify = [](const std::function<void(SealerAdd&)>& change) {
        SealerAdd offer = sealer().offer;
        change(offer);
        return outcome(verify_sealer_offer(offer));
    };
    EXPECT_EQ(must(verify_sealer_offer(sealer().offer)), sealer().id);
    EXPECT_EQ(verify([](auto& offer) { offer.payout_owner = {}; }), "sealer payout is missing");
    EXPECT_EQ(verify([](auto& offer) { offer.payout_owner[1] = 1; }), "verify failed");
    EXPECT_EQ(verify([](auto& offer) { offer.offer_slh.clear(); }), "missing seal");

    // A valid seal over the same digest, by a sealer with another second key.
    crypto::XmssKey key(sealer().key.seed(), 1);
    const Bytes foreign = must(sign_authority_seal_xmss(key, sealer().digest, crypto::SlhPublicKey{9}));
    EXPECT_EQ(verify([&](auto& offer) { offer.offer_xmss = foreign; }), "offer is not signed by this sealer");
    EXPECT_EQ(verify([&](auto& offer) { offer.offer_slh = foreign; }), "offer is not signed by this sealer");
}

}  // namespace
}  // namespace kov::types
