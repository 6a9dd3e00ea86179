#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "crypto/xmss.h"
#include "crypto/xwing.h"
#include "platform/path.h"

namespace kov::net {

/// A hop's secrets, expanded. They never change, so any number of threads may share a ring.
struct MixKeyRing {
    /// The current key, which alone is advertised, and perhaps an older one that packets on their way still name.
    std::vector<crypto::XWingKeyMaterial> keys;
    /// Signs the advertisements. It is derived from the current key, so a hop has no second secret to keep.
    crypto::XmssSeed ad_seed;
};

/// From one seed of 32 bytes, or from two with the current one first.
Result<MixKeyRing> mix_key_ring_from_secret(ByteView secret);

/// The ring of a data folder, which gets a key if it has none.
Result<MixKeyRing> open_or_create_mix_key(const Path& data);

/// The current key as operators publish it.
std::string mix_public_key_hex(const MixKeyRing& ring);

}  // namespace kov::net
