#pragma once

#include "net/mix/key_ring.h"
#include "platform/clock.h"
#include "types/settings.h"

/// The signed advertisements by which hops announce their address and key.
namespace kov::net {

using types::MixHopAd;

Bytes32 mix_hop_ad_digest(const MixHopAd& ad);

/// Fills in `auth` and `sig`. `seq` is the index of a one-time key: two different advertisements under one seed and
/// one `seq` let others forge. publish_mix_hop_ad() sees to it that this never happens.
Result<MixHopAd> sign_mix_hop_ad(MixHopAd ad, const crypto::XmssSeed& ad_seed);

/// The `auth` of every advertisement that the ring signs.
std::string mix_ad_root_hex(const MixKeyRing& ring);

/// Whether it is well-formed and its signature fits its own `auth`; `until` is not judged. The verdicts on the latest
/// are remembered for the whole process, so that a signature is verified once. Any thread may ask.
bool mix_hop_ad_is_valid(const MixHopAd& ad);

}  // namespace kov::net
