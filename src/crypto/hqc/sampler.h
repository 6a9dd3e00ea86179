#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "crypto/hqc/ring.h"
#include "hash/keccak.h"

namespace kov::crypto::hqc {

/// Draws bytes and ring elements from the stream of one seed. The order of the calls is part of the scheme.
class Sampler {
public:
    explicit Sampler(ByteView seed);

    /// The next bytes. The stream then skips to a multiple of eight.
    void take(ByteSpan bytes);

    RingElement uniform();

    /// A secret key's vector, of weight 100. The time taken shows how many candidates were refused, and no more.
    RingElement key_vector();

    /// An encryption's vector, of weight 114, in constant time.
    RingElement noise_vector();

private:
    hash::Sponge stream_;
};

}  // namespace kov::crypto::hqc
