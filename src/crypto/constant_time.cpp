#include "crypto/constant_time.h"

namespace kov::crypto {

uint32_t mask_if_equal(ByteView a, ByteView b) {
    uint8_t difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
    return mask_if_zero(opaque(difference));
}

void copy_if(uint32_t mask, ByteSpan target, ByteView source) {
    for (size_t i = 0; i < target.size(); ++i) target[i] = select(mask, source[i], target[i]);
}

}  // namespace kov::crypto
