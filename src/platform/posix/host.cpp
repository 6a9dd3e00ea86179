#include "platform/host.h"

#include <unistd.h>

namespace kov::platform {

Bytes account_identity() {
    return to_bytes(le_bytes<uint32_t>(::geteuid()));
}

const UserProtection* system_user_protection() {
    return nullptr;
}

}  // namespace kov::platform
