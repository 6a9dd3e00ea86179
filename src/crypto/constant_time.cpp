#include "crypto/constant_time.h"

#include <cstring>

namespace kov::crypto {

uint32_t mask_if_equal(ByteView a, ByteView b) {
    // A word at a time: HQC compares ciphertexts of nearly 9 KB in every decapsulation.
    uint64_t difference = 0;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= a.size(); i += sizeof(uint64_t)) {
        uint64_t a_word = 0;
        uint64_t b_word = 0;
        std::memcpy(&a_word, a.data() + i, sizeof a_word);
        std::memcpy(&b_word, b.data() + i, sizeof b_word);
        difference |= a_word ^ b_word;
    }
    for (; i < a.size(); ++i) difference |= a[i] ^ b[i];
    const auto folded = static_cast<uint32_t>(difference | difference >> 32);
    return mask_if_zero(opaque(folded));
}

void copy_if(uint32_t mask, ByteSpan target, ByteView source) {
    for (size_t i = 0; i < target.size(); ++i) target[i] = select(mask, source[i], target[i]);
}

}  // namespace kov::crypto
