#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"
#include "platform/path.h"
#include "vault/secret_names.h"

/// The node's own secrets at rest: in the machine hold, or, once the folder has an app lock, in the vault under the
/// session's app password. A held secret moves into the vault when it is next loaded.
///
/// Any thread of any process may call these: whatever changes a secret's home does so under one lock file.
namespace kov::vault {

/// The secret, of a size that node_secret_size_ok accepts; nothing when no copy can be had. That includes a vault
/// copy which does not open, as under another door's password; store_node_secret will then refuse to replace it.
Result<std::optional<SecretBytes>> load_node_secret(const Path& data, std::string_view name);

/// Stores the secret, reads it back, and only then shreds its copies in weaker homes. It refuses a session password
/// that opens no door, and never replaces a secret that it cannot open.
Result<void> store_node_secret(const Path& data, std::string_view name, ByteView secret);

/// The mix key or the link identity.
struct NodeKey {
    SecretBytes secret;
    /// Set, to the reason, when the key in the vault does not open. `secret` is then a stand-in that was not stored:
    /// good for a passing link, but not to listen with or to publish.
    std::optional<Error> stand_in_reason;
};

/// Finds the key in its home, else takes it from the plain key file of that name in `data`, else from `generate`, and
/// stores it. Processes that start together all get the same key.
Result<NodeKey> load_or_create_node_key(const Path& data, std::string_view name,
                                        const std::function<SecretBytes()>& generate);

/// A file of hex text that holds 32 or 64 bytes.
Result<SecretBytes> read_plain_key_file(const Path& path);

}  // namespace kov::vault
