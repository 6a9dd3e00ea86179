#pragma once

#include "net/mix/hop.h"
#include "net/mix/hop_ad.h"

namespace kov::test {

/// The ring whose seed is filled with that number.
net::MixKeyRing mix_ring(uint8_t number);

/// The hops with the rings 1, 2 and 3, at these addresses.
net::MixRoute mix_route(std::string entry = "entry:1", std::string middle = "middle:2", std::string exit = "exit:3");

struct MixAdPlan {
    /// Each number gives another real key.
    uint32_t key = 1;
    UnixTime until = 0;
    uint64_t seq = 1;
    std::string addr = "hop:1";
    /// The ring that signs. Few are used, because the first signature of each is costly.
    uint8_t signer = 1;
};

/// A validly signed advertisement. Keys below 256 are those of mix_ring().
net::MixHopAd mix_ad(const MixAdPlan& plan);

}  // namespace kov::test
