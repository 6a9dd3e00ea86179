#include "wallet/keys.h"

#include "crypto/note_commitment.h"
#include "crypto/sha256.h"
#include "hash/blake2s.h"
#include "platform/random.h"

namespace kov::wallet {
namespace {

constexpr std::string_view KEY_SALT = "zel.pondar.qyx.u7";
constexpr std::uint8_t ADDRESS_ID_FORMAT = 1;

template <std::size_t SIZE>
Secret<SIZE> subkey(const WalletSeed& seed, std::string_view purpose) {
    return crypto::hkdf_sha256<SIZE>(bytes_of(KEY_SALT), seed, bytes_of(purpose));
}

}  // namespace

WalletKeyMaterial derive_wallet_keys(const WalletSeed& seed) {
    const auto spend_sk = subkey<32>(seed, "spend_sk");
    return {
        .note_keys = crypto::expand_note_keys(subkey<32>(seed, "x25519"), subkey<64>(seed, "mlkem_seed"),
                                              subkey<32>(seed, "hqc_seed")),
        .spend_sk = spend_sk,
        .spend_owner = crypto::spend_owner_hash(spend_sk.array()),
    };
}

WalletKeys derive_wallet_key_set(const WalletSeed& seed) {
    WalletKeys keys{.payment_address = {}, .seed = seed, .material = derive_wallet_keys(seed)};
    keys.payment_address = types::encode_payment_address(payment_address_of(keys.material));
    keys.address_id = payment_address_id(keys.material);
    return keys;
}

WalletKeyMaterial throwaway_wallet_keys() {
    return derive_wallet_keys(platform::random_secret<WalletSeed::size()>());
}

types::PaymentAddress payment_address_of(const WalletKeyMaterial& material) {
    return {
        .x25519_pk = crypto::x25519_public_key(material.note_keys.x25519),
        .mlkem_ek = to_bytes(material.note_keys.mlkem.ek.bytes),
        .hqc_ek = to_bytes(material.note_keys.hqc.ek.bytes),
        .spend_owner = material.spend_owner,
    };
}

AddressId payment_address_id(const WalletKeyMaterial& material) {
    return hash::Blake2s("kov.wallet.addrid.v1")
        .le<std::uint8_t>(ADDRESS_ID_FORMAT)
        .update(crypto::x25519_public_key(material.note_keys.x25519))
        .update(material.note_keys.mlkem.ek.bytes)
        .finish();
}

}  // namespace kov::wallet
