#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/hqc/ring.h"
#include "crypto/x25519.h"

/// HQC-192, the code-based key encapsulation, in its revision of 2025-08-22. Other revisions make other keys from the
/// same seed, so moving to one would change every wallet's address.
///
/// Keys are held expanded: make one once, then use it from any number of threads.
namespace kov::crypto {

constexpr size_t HQC_PUBLIC_KEY_BYTES = 4514;
constexpr size_t HQC_CIPHERTEXT_BYTES = 8978;

using HqcSeed = Secret<32>;
using HqcMessage = Secret<24>;
using HqcSalt = ByteArray<16>;
using HqcPublicKeyBytes = ByteArray<HQC_PUBLIC_KEY_BYTES>;
using HqcCiphertext = ByteArray<HQC_CIPHERTEXT_BYTES>;

/// Only the functions below make one.
struct HqcPublicKey {
    HqcPublicKeyBytes bytes;
    ByteArray<32> hash;
    hqc::RingElement h;
    hqc::RingElement s;
};

struct HqcKeypair {
    HqcPublicKey ek;
    Wiped<hqc::RingElement> y;
    Secret<24> sigma;
};

struct HqcEncapsulation {
    HqcCiphertext ciphertext;
    SharedSecret secret;
};

HqcKeypair hqc_keypair_from_seed(const HqcSeed& seed);

/// Any bytes of the right length are a key.
Result<HqcPublicKey> hqc_ek_from_bytes(ByteView bytes);

/// `message` and `salt` must be fresh random bytes.
HqcEncapsulation hqc_encapsulate(const HqcPublicKey& ek, const HqcMessage& message, const HqcSalt& salt);

/// A ciphertext that was changed, or made for another key, gives an unrelated secret and no other sign.
SharedSecret hqc_decapsulate(const HqcKeypair& keypair, std::span<const uint8_t, HQC_CIPHERTEXT_BYTES> ciphertext);

}  // namespace kov::crypto
