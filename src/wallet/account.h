#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "wallet/keys.h"
#include "wallet/phrase.h"

/// The life of a stored wallet. A slot holds one from the moment its keystore is there, and no step here can put
/// another seed in the place of a stored one. Whoever gets a wallet's keys from here can also read its private files.
namespace kov::wallet {

struct CreatedWallet {
    WalletKeys keys;
    WrittenBackup backup;
};

/// These two leave the mesh registry alone. Of several that race for one slot, all but one fail.
Result<CreatedWallet> create_wallet(const Path& data, std::string_view slot, const SecretText& password);
Result<WalletKeys> restore_wallet(const Path& data, std::string_view slot, const SecretText& backup,
                                  const SecretText& password);

/// Stretches the password, so open a wallet once and pass its keys on. A refusal counts towards the lock-out.
Result<WalletKeys> open_wallet(const Path& data, std::string_view slot, const SecretText& password);

Result<WrittenBackup> backup_wallet_phrase(const Path& data, std::string_view slot, const SecretText& password);

/// Returns a backup under the new password. The keys stay the same, and the old keystore stays until the new one has
/// been read back from the disk and opened.
Result<WrittenBackup> change_wallet_password(const Path& data, std::string_view slot, const SecretText& old_password,
                                             const SecretText& new_password);

/// Disconnects the slot and deletes its folder, following no link. It asks for no password.
Result<void> delete_wallet(const Path& data, std::string_view slot);

}  // namespace kov::wallet
