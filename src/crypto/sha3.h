#pragma once

#include "base/bytes.h"
#include "hash/keccak.h"

/// The hashes of FIPS 202 as the key encapsulations write them: over several byte strings, one after the other.
namespace kov::crypto {

template <class... Parts>
hash::Sponge sponge_over(hash::SpongeKind kind, const Parts&... parts) {
    hash::Sponge sponge(kind);
    (sponge.absorb(parts), ...);
    return sponge;
}

template <class... Parts>
ByteArray<32> sha3_256(const Parts&... parts) {
    return sponge_over(hash::SHA3_256, parts...).template squeeze<ByteArray<32>>();
}

template <class... Parts>
ByteArray<64> sha3_512(const Parts&... parts) {
    return sponge_over(hash::SHA3_512, parts...).template squeeze<ByteArray<64>>();
}

}  // namespace kov::crypto
