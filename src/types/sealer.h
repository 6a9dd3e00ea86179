#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/json/declare.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/xmss.h"
#include "types/ids.h"

namespace kov::types {

/// A machine's offer to join the sealers. Any lengths read; verify_sealer_offer() judges them.
struct SealerAdd {
    crypto::XmssRoot xmss_root{};
    Bytes slh_pk;
    /// Who receives the sealer's share of the block rewards.
    OwnerTag payout_owner{};
    /// The offer's seals do not cover it: whoever relies on it must compare its owner tag with `payout_owner`.
    std::string payout_addr;
    /// The JSON texts of two AuthoritySeals over sealer_offer_digest(), one by each key.
    Bytes offer_xmss;
    Bytes offer_slh;

    bool operator==(const SealerAdd&) const = default;
};

/// The record of "authority.json": this machine's public sealer keys and its signing state.
struct AuthorityDisk {
    /// The two seeds are written as zeros and as nothing. They are read so that an older file can be taken over.
    Secret<32> xmss_seed;
    /// The next index to sign with.
    uint64_t xmss_index = 0;
    Bytes slh_pk;
    SecretBytes slh_seed;
    /// The sealers whose XMSS^MT key no longer counts, in no order.
    std::vector<SovereignId> retired;
};

KOV_JSON_DECLARE(SealerAdd);
KOV_JSON_DECLARE(AuthorityDisk);

SovereignId sovereign_id_hash(const crypto::XmssRoot& xmss_root, ByteView slh_pk);

Digest sealer_offer_digest(const crypto::XmssRoot& xmss_root, ByteView slh_pk, const OwnerTag& payout_owner);

/// The id of the offering sealer, once both seals are shown to be its own and to cover this offer.
Result<SovereignId> verify_sealer_offer(const SealerAdd& offer);

}  // namespace kov::types
