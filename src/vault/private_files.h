#pragma once

#include <optional>
#include <string_view>

#include "base/result.h"
#include "base/secret.h"
#include "platform/path.h"
#include "vault/sealed_file.h"

/// The private files of a wallet folder, sealed under a key that the process holds once it has opened that wallet.
///
/// To write one: look the key up, seal_private_file under the bare file name, and write the result atomically.
namespace kov::vault {

/// Depends on the seed alone, so it survives a change of password and a restore.
FileKey wallet_file_key(const Secret<32>& seed);

/// Keeps the key until the process ends, replacing an earlier one. Safe from any thread, as is the look-up.
void register_wallet_file_key(const Path& wallet_folder, const FileKey& key);

std::optional<FileKey> lookup_wallet_file_key(const Path& wallet_folder);

/// Whether a plain file of this name is refused: anyone could have put it there.
bool private_file_must_be_sealed(std::string_view name);

/// Nothing when there is no such file.
Result<std::optional<SecretBytes>> read_private_file(const Path& wallet_folder, std::string_view name);

/// Removes the file and its ".bak" sibling, as far as it can.
void remove_private_file(const Path& wallet_folder, std::string_view name);

}  // namespace kov::vault
