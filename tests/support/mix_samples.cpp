#include "support/mix_samples.h"

#include "support/blocks.h"
#include "support/results.h"

namespace kov::test {

net::MixKeyRing mix_ring(uint8_t number) {
    return must(net::mix_key_ring_from_secret(filled_with(number)));
}

net::MixRoute mix_route(std::string entry, std::string middle, std::string exit) {
    const auto key = [](uint8_t number) { return crypto::xwing_public_key(mix_ring(number).keys.front()); };
    return {{{std::move(entry), key(1)}, {std::move(middle), key(2)}, {std::move(exit), key(3)}}};
}

net::MixHopAd mix_ad(const MixAdPlan& plan) {
    Bytes32 seed = filled_with(static_cast<uint8_t>(plan.key));
    seed.back() ^= static_cast<uint8_t>(plan.key >> 8);
    const std::string pk = net::mix_public_key_hex(must(net::mix_key_ring_from_secret(seed)));
    return must(net::sign_mix_hop_ad({plan.addr, pk, plan.seq, plan.until, {}, {}}, mix_ring(plan.signer).ad_seed));
}

}  // namespace kov::test
