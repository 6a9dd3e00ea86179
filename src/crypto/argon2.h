#pragma once

#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "base/secret.h"

/// Password stretching. Every password in the program goes through one setting of Argon2id (RFC 9106): 64 MiB, three
/// passes, one lane.
namespace kov::crypto {

using Argon2Salt = ByteArray<16>;

/// Fails with "argon2: " and the reason when the memory cannot be had.
Result<Secret<32>> argon2id(ByteView password, const Argon2Salt& salt);

/// The name of the setting, as files record it.
std::string argon2_kdf_label();

}  // namespace kov::crypto
