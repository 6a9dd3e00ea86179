#include "net/mix/hop_ad.h"

#include <map>
#include <mutex>

#include "base/hex.h"
#include "base/json/json.h"
#include "base/utf8.h"
#include "hash/blake2s.h"
#include "net/mix/hop.h"
#include "types/authority_seal.h"

namespace kov::net {
namespace {

/// Twice the largest directory, so that no advertisement in use is forgotten between two loads.
constexpr size_t VERDICTS_PER_GENERATION = 8'192;

/// Keeps the verdicts that were asked for lately, in two generations.
class VerdictMemo {
public:
    std::optional<bool> find(const Bytes32& name) {
        const std::scoped_lock guard(mutex_);
        for (const auto* verdicts : {&current_, &previous_}) {
            if (const auto found = verdicts->find(name); found != verdicts->end()) return found->second;
        }
        return std::nullopt;
    }

    void keep(const Bytes32& name, bool verdict) {
        const std::scoped_lock guard(mutex_);
        if (current_.size() == VERDICTS_PER_GENERATION) previous_ = std::exchange(current_, {});
        current_.emplace(name, verdict);
    }

private:
    std::mutex mutex_;
    std::map<Bytes32, bool> current_;
    std::map<Bytes32, bool> previous_;
};

/// Unlike the signed digest, this covers every field and the borders between them.
Bytes32 memo_name(const MixHopAd& ad) {
    hash::Blake2s hasher("kov.mix.ad.memo.v1");
    for (const std::string* field : {&ad.addr, &ad.pk, &ad.auth, &ad.sig}) hasher.sized(bytes_of(*field));
    return hasher.le<uint64_t>(ad.seq).le<uint64_t>(ad.until).finish();
}

bool verify(const MixHopAd& ad) {
    if (!array_from_hex<crypto::XWING_PUBLIC_KEY_BYTES>(trim(ad.pk)) || !check_mix_address(ad.addr)) return false;
    const auto root = array_from_hex<sizeof(crypto::XmssRoot)>(trim(ad.auth));
    const auto signature_json = from_hex(trim(ad.sig));
    if (!root || !signature_json) return false;
    const auto signature = json::parse<crypto::XmssSignature>(ByteView(*signature_json));
    return signature && crypto::xmss_verify(*root, mix_hop_ad_digest(ad), *signature);
}

std::string root_hex(const crypto::XmssSeed& ad_seed) {
    return to_hex(crypto::xmss_public_root(crypto::XmssKey(ad_seed)));
}

}  // namespace

Bytes32 mix_hop_ad_digest(const MixHopAd& ad) {
    hash::Blake2s hasher("kov.mix.ad.v1");
    return hasher.update(ad.addr).update(ad.pk).le<uint64_t>(ad.seq).le<uint64_t>(ad.until).finish();
}

Result<MixHopAd> sign_mix_hop_ad(MixHopAd ad, const crypto::XmssSeed& ad_seed) {
    KOV_TRY(check_mix_address(ad.addr));
    crypto::XmssKey key(ad_seed, ad.seq);
    const auto signature = crypto::xmss_sign(key, mix_hop_ad_digest(ad));
    if (!signature) return fail("{}", crypto::xmss_error_message(signature.error()));
    ad.auth = root_hex(ad_seed);
    ad.sig = to_hex(json::to_compact_bytes(*signature));
    return ad;
}

std::string mix_ad_root_hex(const MixKeyRing& ring) {
    return root_hex(ring.ad_seed);
}

bool mix_hop_ad_is_valid(const MixHopAd& ad) {
    static VerdictMemo memo;
    const Bytes32 name = memo_name(ad);
    const std::optional<bool> known = memo.find(name);
    const bool verdict = known ? *known : verify(ad);
    memo.keep(name, verdict);
    return verdict;
}

}  // namespace kov::net
