#include "base/id.h"

#include <sodium.h>

namespace kov {

size_t TableHash::operator()(ByteView key) const noexcept {
    static const auto salt = [] {
        ByteArray<crypto_shorthash_KEYBYTES> drawn;
        crypto_shorthash_keygen(drawn.data());
        return drawn;
    }();
    ByteArray<crypto_shorthash_BYTES> digest;
    crypto_shorthash(digest.data(), key.data(), key.size(), salt.data());
    return std::bit_cast<size_t>(digest);
}

}  // namespace kov
