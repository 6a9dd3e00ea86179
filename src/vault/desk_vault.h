#pragma once

#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "platform/path.h"

/// The "vault" folder of a data folder: small files, each sealed under a key stretched from the app password.
///
/// A name is 1 to 32 of a-z, 0-9 and "-". Nothing here checks the password against the app lock; and since the key
/// follows the password, what one door's password sealed does not open under another's.
namespace kov::vault {

Path vault_folder(const Path& data);

/// Makes the folder, if it is missing, so that only its owner can enter it.
Result<void> create_vault_folder(const Path& data);

Path vault_item_path(const Path& data, std::string_view name);

/// Replaces any item of that name. Needs an app lock. For a name that a user chose, call put_desk_file instead.
Result<void> vault_put(const Path& data, const SecretText& password, std::string_view name, ByteView content);

/// vault_put, refusing the names under which the node keeps its own secrets.
Result<void> put_desk_file(const Path& data, const SecretText& password, std::string_view name, ByteView content);

/// Nothing when there is no such item. For one that does not open, the error satisfies is_sealed_file_error.
Result<std::optional<SecretBytes>> vault_get(const Path& data, const SecretText& password, std::string_view name);

}  // namespace kov::vault
