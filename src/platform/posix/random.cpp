#include <sys/random.h>

#include "platform/posix/system_call.h"

namespace kov::platform::native {

IoResult<size_t> draw_random(ByteSpan out) {
    return system_call([&] { return ::getrandom(out.data(), out.size(), 0); });
}

}  // namespace kov::platform::native
