#pragma once

#include "base/bytes.h"
#include "base/secret.h"

/// X25519 (RFC 7748). Any 32 bytes are a secret: they are clamped at each use.
namespace kov::crypto {

using X25519Secret = Secret<32>;
using X25519PublicKey = ByteArray<32>;

/// What a key agreement or a key encapsulation gives to both sides.
using SharedSecret = Secret<32>;

X25519PublicKey x25519_public_key(const X25519Secret& secret);

/// All zero when `peer` is a point of small order; whether that is a failure is the caller's rule.
SharedSecret x25519(const X25519Secret& secret, const X25519PublicKey& peer);

}  // namespace kov::crypto
