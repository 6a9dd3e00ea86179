#pragma once

#include <cstdint>
#include <string>

#include "base/json/declare.h"
#include "base/result.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "wallet/keys.h"

/// "keystore.json": a wallet's only secret at rest, its seed, sealed under the wallet password.
namespace kov::wallet {

inline constexpr std::uint32_t KEYSTORE_VERSION = 1;

struct KeystoreFile {
    std::uint32_t version = KEYSTORE_VERSION;
    /// This label and the last two fields are for whoever reads the file. Opening heeds none of them.
    std::string kdf;
    std::string salt_hex;
    std::string nonce_hex;
    std::string ciphertext_hex;
    std::string owner_tag_hex;
    std::string address_id_hex;

    bool operator==(const KeystoreFile&) const = default;
};

KOV_JSON_DECLARE(KeystoreFile);

/// Each of these two stretches the password once.
Result<KeystoreFile> seal_keystore(const WalletKeys& keys, const SecretText& password);
Result<WalletSeed> open_keystore(const KeystoreFile& file, const SecretText& password);

Result<KeystoreFile> read_keystore(const Path& path);

/// Writes a new keystore, never over another: of all who race for one path, exactly one gets true.
Result<bool> create_keystore(const Path& path, const KeystoreFile& file);

/// Replaces the file atomically.
Result<void> write_keystore(const Path& path, const KeystoreFile& file);

/// Opens the file unless earlier refusals still lock it. Whatever open_keystore() refuses counts as one more; a file
/// that cannot be read does not.
Result<WalletSeed> open_keystore_with_lockout(const Path& path, const SecretText& password, UnixTime now);

}  // namespace kov::wallet
