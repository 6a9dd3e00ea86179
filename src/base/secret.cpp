#include "base/secret.h"

#include <sodium.h>

namespace kov {

void wipe_memory(void* memory, size_t size) noexcept {
    if (size != 0) sodium_memzero(memory, size);
}

bool constant_time_equal(ByteView a, ByteView b) {
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

}  // namespace kov
