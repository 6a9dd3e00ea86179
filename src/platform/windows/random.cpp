#include "platform/windows/system_call.h"

#include <bcrypt.h>

namespace kov::platform::native {

IoResult<size_t> draw_random(ByteSpan out) {
    const DWORD count = transfer_size(out.size());
    if (BCryptGenRandom(nullptr, out.data(), count, BCRYPT_USE_SYSTEM_PREFERRED_RNG) < 0) {
        return error_from_code(ERROR_GEN_FAILURE);
    }
    return count;
}

}  // namespace kov::platform::native
