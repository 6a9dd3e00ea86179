#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/json/declare.h"
#include "base/result.h"
#include "crypto/slh_dsa.h"
#include "crypto/xmss.h"
#include "types/ids.h"

namespace kov::crypto {

KOV_JSON_DECLARE(WotsSignature);
KOV_JSON_DECLARE(XmssLayerSig);
KOV_JSON_DECLARE(XmssSignature);

}  // namespace kov::crypto

namespace kov::types {

inline constexpr uint8_t SEAL_ALG_XMSS = 1;
inline constexpr uint8_t SEAL_ALG_SLH = 2;

struct SlhSignature {
    Bytes bytes;

    bool operator==(const SlhSignature&) const = default;
};

/// A sealer's signature over a digest. It is made with one of the sealer's two keys and names both, so the signer's
/// identity is the same whichever key signed. Records carry a seal as the bytes of its compact JSON text.
struct AuthoritySeal {
    uint8_t alg = 0;
    crypto::XmssRoot xmss_root{};
    Bytes slh_pk;
    std::optional<crypto::XmssSignature> xmss_sig;
    std::optional<SlhSignature> slh_sig;

    bool operator==(const AuthoritySeal&) const = default;
};

KOV_JSON_DECLARE(SlhSignature);
KOV_JSON_DECLARE(AuthoritySeal);

/// What either key signs: the digest, bound to both public keys and to this chain.
Bytes seal_message_bytes(const Digest& digest, const crypto::XmssRoot& xmss_root, ByteView slh_pk);

/// Uses up one index of `key`, unless it fails. The caller must store the new index before the seal leaves the process.
Result<Bytes> sign_authority_seal_xmss(crypto::XmssKey& key, const Digest& digest, ByteView slh_pk);

Bytes sign_authority_seal_slh(const crypto::SlhKeypair& keypair, const Digest& digest,
                              const crypto::XmssRoot& xmss_root);

/// Who signed `digest`. Whether that sealer may seal is the caller's question; one in `retired` can sign with its
/// SLH-DSA key only.
Result<SovereignId> verify_authority_seal(const Digest& digest, ByteView seal_bytes, const SovereignIdSet& retired);

}  // namespace kov::types
