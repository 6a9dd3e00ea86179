#include "platform/console.h"

#include "platform/native.h"

namespace kov::platform {

IoResult<SecretBytes> read_standard_input() {
    SecretBytes input;
    Secret<16384> chunk;
    for (;;) {
        const size_t got = KOV_TRY(native::read_input(chunk));
        if (got == 0) return input;
        append(input, ByteView(chunk).first(got));
    }
}

}  // namespace kov::platform
