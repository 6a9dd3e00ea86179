#include "crypto/x25519.h"

#include <sodium.h>

namespace kov::crypto {

X25519PublicKey x25519_public_key(const X25519Secret& secret) {
    X25519PublicKey key;
    crypto_scalarmult_curve25519_base(key.data(), secret.data());
    return key;
}

SharedSecret x25519(const X25519Secret& secret, const X25519PublicKey& peer) {
    SharedSecret shared;
    // The status only says that the result is zero, which is what `shared` then holds.
    [[maybe_unused]] const int status = crypto_scalarmult_curve25519(shared.data(), secret.data(), peer.data());
    return shared;
}

}  // namespace kov::crypto
