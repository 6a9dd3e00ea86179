#pragma once

#include <optional>

#include "base/result.h"
#include "base/secret.h"
#include "platform/clock.h"
#include "platform/path.h"

/// The app lock of a data folder, "app-lock.json": up to nine passwords, called doors, any of which lets a command
/// run. It opens no wallet. Doors can be added, but never changed or removed.
namespace kov::vault {

/// Looks only at whether the file is there.
bool app_lock_exists(const Path& data);

/// Whether `password` opens a door, outside the lock-out: for a password that the user has already been asked for.
/// A damaged file refuses every password.
Result<void> verify_app_password(const Path& data, const SecretText& password);

/// verify_app_password under the lock-out, whose state it keeps.
Result<void> check_app_password(const Path& data, const SecretText& password, UnixTime now);

/// The door itself: passes when there is no lock or `password` opens it. Fails with "app password required", the
/// lock-out's text or "app password wrong", and tells nothing more.
Result<void> require_app_password(const Path& data, const std::optional<SecretText>& password, UnixTime now);

/// Creates the folder if need be. Never replaces a lock.
Result<void> app_lock_set(const Path& data, const SecretText& password, const SecretText& again);

/// Adds a door, once `current` has passed require_app_password; sets the lock if there is none. A password that opens
/// a door already changes nothing.
Result<void> app_lock_add(const Path& data, const SecretText& password, const SecretText& again,
                          const std::optional<SecretText>& current, UnixTime now);

}  // namespace kov::vault
