#include "crypto/xwing.h"

#include "crypto/constant_time.h"
#include "hash/keccak.h"
#include "platform/random.h"

namespace kov::crypto {
namespace {

constexpr std::string_view XWING_LABEL = R"(\.//^\)";

SharedSecret xwing_combiner(const SharedSecret& mlkem, const SharedSecret& x25519, const X25519PublicKey& ephemeral,
                            const X25519PublicKey& receiver) {
    hash::Sponge sponge(hash::SHA3_256);
    return sponge.absorb(mlkem)
        .absorb(x25519)
        .absorb(ephemeral)
        .absorb(receiver)
        .absorb(XWING_LABEL)
        .squeeze<SharedSecret>();
}

/// The answer follows from the peer's point alone, whatever our secret is.
bool came_from_small_order(const SharedSecret& shared) {
    return made_public(mask_if_equal(shared, SharedSecret())) != 0;
}

template <size_t N>
ByteArray<N + sizeof(X25519PublicKey)> followed_by(const ByteArray<N>& mlkem_part, const X25519PublicKey& point) {
    ByteArray<N + sizeof(X25519PublicKey)> joined;
    copy_bytes(joined, mlkem_part);
    copy_bytes(ByteSpan(joined).subspan(N), point);
    return joined;
}

/// An encapsulation's randomness: its ML-KEM message, then its X25519 secret.
X25519Secret x25519_part(const Secret<64>& encapsulation_seed) {
    return X25519Secret(ByteView(encapsulation_seed).last(X25519Secret::size()));
}

X25519PublicKey trailing_point(ByteView bytes) {
    return to_array<sizeof(X25519PublicKey)>(bytes.last(sizeof(X25519PublicKey)));
}

}  // namespace

XWingKeyMaterial xwing_keygen_from_seed(const XWingSeed& seed) {
    hash::Sponge expanded(hash::SHAKE256);
    const auto mlkem_seed = expanded.absorb(seed).squeeze<MlKemSeed>();
    const auto x25519_secret = expanded.squeeze<X25519Secret>();
    return {mlkem_keypair_from_seed(mlkem_seed), x25519_secret, x25519_public_key(x25519_secret)};
}

XWingPublicKey xwing_public_key(const XWingKeyMaterial& key) {
    return followed_by(key.mlkem.ek.bytes, key.x25519_public);
}

XWingPublicKey xwing_public_key(const XWingSeed& seed) {
    return xwing_public_key(xwing_keygen_from_seed(seed));
}

XWingEphemeral xwing_ephemeral(const Secret<64>& encapsulation_seed) {
    return {encapsulation_seed, x25519_public_key(x25519_part(encapsulation_seed))};
}

XWingEphemeral xwing_random_ephemeral() {
    return xwing_ephemeral(platform::random_secret<64>());
}

Result<XWingEncapsulation> xwing_encapsulate(ByteView public_key, const XWingEphemeral& ephemeral) {
    if (public_key.size() != XWING_PUBLIC_KEY_BYTES) return fail("bad x-wing public key length");
    const MlKemPublicKey ek = KOV_TRY(mlkem_ek_from_bytes(public_key.first(MLKEM_EK_BYTES)));

    const X25519PublicKey receiver = trailing_point(public_key);
    const SharedSecret agreed = x25519(x25519_part(ephemeral.seed), receiver);
    if (came_from_small_order(agreed)) return fail("x25519 public key has small order");

    const auto mlkem = mlkem_encapsulate(ek, MlKemMessage(ByteView(ephemeral.seed).first(MlKemMessage::size())));
    return XWingEncapsulation{followed_by(mlkem.ciphertext, ephemeral.point),
                              xwing_combiner(mlkem.secret, agreed, ephemeral.point, receiver)};
}

Result<XWingEncapsulation> xwing_encapsulate(ByteView public_key, const Secret<64>& encapsulation_seed) {
    return xwing_encapsulate(public_key, xwing_ephemeral(encapsulation_seed));
}

Result<XWingEncapsulation> xwing_encapsulate_random(ByteView public_key) {
    return xwing_encapsulate(public_key, xwing_random_ephemeral());
}

Result<SharedSecret> xwing_decapsulate(ByteView ciphertext, const XWingKeyMaterial& key) {
    if (ciphertext.size() != XWING_CIPHERTEXT_BYTES) return fail("bad x-wing ciphertext length");
    const X25519PublicKey ephemeral = trailing_point(ciphertext);
    const SharedSecret agreed = x25519(key.x25519_secret, ephemeral);
    if (came_from_small_order(agreed)) return fail("x25519 point has small order");

    const SharedSecret mlkem = mlkem_decapsulate(key.mlkem, ciphertext.first<MLKEM_CIPHERTEXT_BYTES>());
    return xwing_combiner(mlkem, agreed, ephemeral, key.x25519_public);
}

Result<SharedSecret> xwing_decapsulate(ByteView ciphertext, const XWingSeed& seed) {
    return xwing_decapsulate(ciphertext, xwing_keygen_from_seed(seed));
}

}  // namespace kov::crypto
