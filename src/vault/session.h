#pragma once

#include <optional>

#include "base/result.h"
#include "base/secret.h"
#include "crypto/argon2.h"

/// The app password that the running command was given. There is one for the process and every thread may use it, so
/// the node's secrets open from a peer's thread as they do from main.
namespace kov::vault {

/// Replaces the password, and forgets the keys that were stretched from the old one.
void set_session_app_password(const std::optional<SecretText>& password);

/// As it was given: a command that is exempt from the door has not checked it.
std::optional<SecretText> session_app_password();

/// Argon2id. For the session's password each salt is stretched only once: a miner opens its folder every cycle, and
/// a key in memory gives away no more than the password beside it.
Result<Secret<32>> stretch_app_password(const SecretText& password, const crypto::Argon2Salt& salt);

}  // namespace kov::vault
