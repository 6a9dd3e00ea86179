#include "wallet/keystore.h"

#include "base/hex.h"
#include "base/json/json.h"
#include "crypto/aead.h"
#include "crypto/argon2.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "vault/lockout.h"

namespace kov::wallet {
namespace {

constexpr std::string_view ASSOCIATED_DATA = "kov.wallet.keystore.v1";
constexpr std::string_view LOCKOUT_FILE = "unlock.json";
constexpr std::size_t SALT_BYTES = sizeof(crypto::Argon2Salt);
constexpr std::size_t NONCE_BYTES = sizeof(crypto::XChaChaNonce);

Result<Bytes> hex_field(std::string_view text, std::string_view name) {
    auto bytes = from_hex(text);
    if (!bytes) return fail("bad {} hex", name);
    return *std::move(bytes);
}

}  // namespace

KOV_JSON_RECORD(KeystoreFile, KOV_FIELD(version), KOV_FIELD(kdf), KOV_FIELD(salt_hex), KOV_FIELD(nonce_hex),
                KOV_FIELD(ciphertext_hex), KOV_FIELD(owner_tag_hex), KOV_FIELD(address_id_hex));

Result<KeystoreFile> seal_keystore(const WalletKeys& keys, const SecretText& password) {
    const auto salt = platform::random_array<SALT_BYTES>();
    const auto nonce = platform::random_array<NONCE_BYTES>();
    const auto key = KOV_TRY(crypto::argon2id(password.bytes(), salt));
    return KeystoreFile{
        .kdf = crypto::argon2_kdf_label(),
        .salt_hex = to_hex(salt),
        .nonce_hex = to_hex(nonce),
        .ciphertext_hex = to_hex(crypto::aead_seal(key, nonce, bytes_of(ASSOCIATED_DATA), keys.seed)),
        .owner_tag_hex = to_hex(keys.material.spend_owner),
        .address_id_hex = to_hex(keys.address_id),
    };
}

Result<WalletSeed> open_keystore(const KeystoreFile& file, const SecretText& password) {
    if (file.version != KEYSTORE_VERSION) return fail("unsupported keystore version");
    const Bytes salt = KOV_TRY(hex_field(file.salt_hex, "salt"));
    const Bytes nonce = KOV_TRY(hex_field(file.nonce_hex, "nonce"));
    const Bytes sealed = KOV_TRY(hex_field(file.ciphertext_hex, "ct"));
    if (salt.size() != SALT_BYTES || nonce.size() != NONCE_BYTES) return fail("bad salt/nonce length");

    const auto key = KOV_TRY(crypto::argon2id(password.bytes(), to_array<SALT_BYTES>(salt)));
    const auto seed = crypto::aead_open(key, to_array<NONCE_BYTES>(nonce), bytes_of(ASSOCIATED_DATA), sealed);
    if (!seed) return fail("wrong passphrase or corrupt keystore");
    if (seed->size() != WalletSeed::size()) return fail("bad seed length in keystore");
    return WalletSeed(*seed);
}

Result<KeystoreFile> read_keystore(const Path& path) {
    return json::parse<KeystoreFile>(KOV_TRY(platform::read_text_file(path)));
}

Result<bool> create_keystore(const Path& path, const KeystoreFile& file) {
    return platform::create_file_atomic(path, bytes_of(json::to_pretty(file)), platform::Access::owner);
}

Result<void> write_keystore(const Path& path, const KeystoreFile& file) {
    return platform::write_file_atomic(path, json::to_pretty(file), platform::Access::owner);
}

Result<WalletSeed> open_keystore_with_lockout(const Path& path, const SecretText& password, UnixTime now) {
    const auto attempt = KOV_TRY(vault::PasswordAttempt::begin(path.parent_path() / LOCKOUT_FILE, now));
    const KeystoreFile file = KOV_TRY(read_keystore(path));
    auto seed = open_keystore(file, password);
    attempt.finish(seed.has_value());
    return seed;
}

}  // namespace kov::wallet
