#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

/// SLH-DSA-SHAKE-192s (FIPS 205), the stateless hash-based signature: pure, deterministic, with an empty context.
namespace kov::crypto {

constexpr size_t SLH_SEED_BYTES = 72;
constexpr size_t SLH_PUBLIC_KEY_BYTES = 48;
constexpr size_t SLH_SECRET_KEY_BYTES = 96;
constexpr size_t SLH_SIGNATURE_BYTES = 16'224;

using SlhPublicKey = ByteArray<SLH_PUBLIC_KEY_BYTES>;

/// Both keys in the standard's layout.
struct SlhKeypair {
    Secret<SLH_SECRET_KEY_BYTES> sk;
    SlhPublicKey pk{};
};

/// `seed` is SK.seed, SK.prf and PK.seed; any other length fails. Costs 0.4 million hashes, spread over all cores.
Result<SlhKeypair> slh_keypair_from_seed(ByteView seed);

/// Costs 3.8 million hashes, spread over all cores.
Bytes slh_sign(const SlhKeypair& keypair, ByteView message);

/// False as well for a key or a signature of the wrong length.
bool slh_verify(ByteView public_key, ByteView message, ByteView signature);

}  // namespace kov::crypto
