#pragma once

#include <cstddef>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "crypto/ml_kem.h"
#include "crypto/x25519.h"

/// X-Wing, the hybrid key encapsulation of ML-KEM-768 and X25519. Beyond the published scheme, both directions refuse
/// an X25519 point of small order.
namespace kov::crypto {

constexpr size_t XWING_PUBLIC_KEY_BYTES = MLKEM_EK_BYTES + sizeof(X25519PublicKey);
constexpr size_t XWING_CIPHERTEXT_BYTES = MLKEM_CIPHERTEXT_BYTES + sizeof(X25519PublicKey);

/// The whole secret key, as it is stored.
using XWingSeed = Secret<32>;
using XWingPublicKey = ByteArray<XWING_PUBLIC_KEY_BYTES>;
using XWingCiphertext = ByteArray<XWING_CIPHERTEXT_BYTES>;

/// A seed expanded. Keep it for a key that is used more than once; any number of threads may share it.
struct XWingKeyMaterial {
    MlKemKeypair mlkem;
    X25519Secret x25519_secret;
    X25519PublicKey x25519_public;
};

struct XWingEncapsulation {
    XWingCiphertext ciphertext;
    SharedSecret secret;
};

XWingKeyMaterial xwing_keygen_from_seed(const XWingSeed& seed);

XWingPublicKey xwing_public_key(const XWingKeyMaterial& key);
XWingPublicKey xwing_public_key(const XWingSeed& seed);

/// The part of an encapsulation that needs no receiver: its randomness and the X25519 point that it sends. Made while
/// a peer's key is still on its way, it takes a third of the work off the wait. It serves one encapsulation only.
struct XWingEphemeral {
    Secret<64> seed;
    X25519PublicKey point;
};

/// `encapsulation_seed` must be fresh random bytes.
XWingEphemeral xwing_ephemeral(const Secret<64>& encapsulation_seed);
XWingEphemeral xwing_random_ephemeral();

/// Fails for a key of the wrong length or form.
Result<XWingEncapsulation> xwing_encapsulate(ByteView public_key, const XWingEphemeral& ephemeral);
Result<XWingEncapsulation> xwing_encapsulate(ByteView public_key, const Secret<64>& encapsulation_seed);
Result<XWingEncapsulation> xwing_encapsulate_random(ByteView public_key);

/// Fails for a wrong length or a point of small order. Any other change to a ciphertext gives an unrelated secret.
Result<SharedSecret> xwing_decapsulate(ByteView ciphertext, const XWingKeyMaterial& key);
Result<SharedSecret> xwing_decapsulate(ByteView ciphertext, const XWingSeed& seed);

}  // namespace kov::crypto
