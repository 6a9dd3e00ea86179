#include "types/authority_seal.h"

#include <utility>

#include "base/json/json.h"
#include "types/digest_fields.h"
#include "types/sealer.h"

namespace kov::types {
namespace {

Result<void> check_second_key(ByteView slh_pk) {
    if (slh_pk.size() != crypto::SLH_PUBLIC_KEY_BYTES || all_zero(slh_pk)) return fail("second key missing");
    return {};
}

AuthoritySeal unsigned_seal(uint8_t alg, const crypto::XmssRoot& xmss_root, ByteView slh_pk) {
    return {alg, xmss_root, to_bytes(slh_pk), std::nullopt, std::nullopt};
}

Result<void> check_xmss_signature(const AuthoritySeal& seal, ByteView message) {
    if (!seal.xmss_sig) return fail("missing xmss signature");
    const auto verdict = crypto::xmss_verify(seal.xmss_root, message, *seal.xmss_sig);
    if (!verdict) return fail("{}", crypto::xmss_error_message(verdict.error()));
    return {};
}

Result<void> check_slh_signature(const AuthoritySeal& seal, ByteView message) {
    if (!seal.slh_sig) return fail("missing slh signature");
    if (!crypto::slh_verify(seal.slh_pk, message, seal.slh_sig->bytes)) return fail("slh-dsa: verify failed");
    return {};
}

}  // namespace

Bytes seal_message_bytes(const Digest& digest, const crypto::XmssRoot& xmss_root, ByteView slh_pk) {
    return concat(bytes_of("kov.seal.msg.v1"), bytes_of(CHAIN_TAG), digest, xmss_root, slh_pk);
}

Result<Bytes> sign_authority_seal_xmss(crypto::XmssKey& key, const Digest& digest, ByteView slh_pk) {
    KOV_TRY(check_second_key(slh_pk));
    AuthoritySeal seal = unsigned_seal(SEAL_ALG_XMSS, crypto::xmss_public_root(key), slh_pk);
    auto signature = crypto::xmss_sign(key, seal_message_bytes(digest, seal.xmss_root, slh_pk));
    if (!signature) return fail("{}", crypto::xmss_error_message(signature.error()));
    seal.xmss_sig = std::move(*signature);
    return json::to_compact_bytes(seal);
}

Bytes sign_authority_seal_slh(const crypto::SlhKeypair& keypair, const Digest& digest,
                              const crypto::XmssRoot& xmss_root) {
    AuthoritySeal seal = unsigned_seal(SEAL_ALG_SLH, xmss_root, keypair.pk);
    seal.slh_sig = SlhSignature{crypto::slh_sign(keypair, seal_message_bytes(digest, xmss_root, keypair.pk))};
    return json::to_compact_bytes(seal);
}

Result<SovereignId> verify_authority_seal(const Digest& digest, ByteView seal_bytes, const SovereignIdSet& retired) {
    if (seal_bytes.empty()) return fail("missing seal");
    const Result<AuthoritySeal> seal = json::parse<AuthoritySeal>(seal_bytes);
    if (!seal) return fail("bad seal");
    KOV_TRY(check_second_key(seal->slh_pk));

    const SovereignId signer = sovereign_id_hash(seal->xmss_root, seal->slh_pk);
    const Bytes message = seal_message_bytes(digest, seal->xmss_root, seal->slh_pk);
    switch (seal->alg) {
        case SEAL_ALG_XMSS:
            if (retired.contains(signer)) return fail("xmss path retired");
            KOV_TRY(check_xmss_signature(*seal, message));
            return signer;
        case SEAL_ALG_SLH: KOV_TRY(check_slh_signature(*seal, message)); return signer;
        default: return fail("seal algorithm");
    }
}

}  // namespace kov::types
