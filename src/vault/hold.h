#pragma once

#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "platform/path.h"

/// The machine hold: where the node's secrets lie while the folder has no app lock. Each is sealed under a key made
/// of a random seed, which only this user can unwrap, and of the host's identity; a copied folder does not give them
/// up.
///
/// Other libraries go through "vault/node_secrets.h", which picks between the hold and the vault.
namespace kov::vault {

Path hold_seed_path(const Path& data);
Path held_secret_path(const Path& data, std::string_view name);

/// Makes the seed if there is neither one nor any held secret that would need the old one.
Result<void> seal_held_secret(const Path& data, std::string_view name, ByteView secret);

/// Nothing exactly when there is no held file. A bare seed, and a secret sealed under the seed itself, are older
/// forms: they are read, then rewritten in the present one.
Result<std::optional<SecretBytes>> open_held_secret(const Path& data, std::string_view name);

/// Zeroes and removes the file and its ".bak" sibling, as far as it can.
void shred_secret_file(const Path& path);

void shred_hold_seed_if_unused(const Path& data);

}  // namespace kov::vault
