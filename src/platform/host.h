#pragma once

#include <optional>

#include "base/bytes.h"
#include "base/secret.h"

// What ties a secret at rest to this user and this computer.

namespace kov::platform {

/// Bytes that tell this account from others, and that stay the same from one run to the next. On Linux that is the
/// effective user id, since the variables that name the user differ under cron, sudo and services.
Bytes account_identity();

/// The content of the machine-id file; empty where there is none.
Bytes machine_identity();

/// A service of the operating system that wraps a secret so that only the same user, knowing `entropy`, unwraps it.
class UserProtection {
public:
    virtual ~UserProtection() = default;
    virtual std::optional<Bytes> protect(ByteView secret, ByteView entropy) const = 0;
    virtual std::optional<SecretBytes> unprotect(ByteView blob, ByteView entropy) const = 0;
};

/// Null on a system that has no such service.
const UserProtection* system_user_protection();

}  // namespace kov::platform
