#include "crypto/sha256.h"

#include <sodium.h>

#include <algorithm>
#include <bit>

#include "base/panic.h"

namespace kov::crypto {
namespace {

constexpr size_t BLOCK_BYTES = crypto_auth_hmacsha256_BYTES;
constexpr size_t MAX_HKDF_BLOCKS = 255;

}  // namespace

Sha256Digest sha256(ByteView message) {
    return Sha256().update(message).digest();
}

Sha256::Sha256() {
    crypto_hash_sha256_state state{};
    crypto_hash_sha256_init(&state);
    state_ = std::bit_cast<decltype(state_)>(state);
}

Sha256& Sha256::update(ByteView bytes) {
    auto state = std::bit_cast<crypto_hash_sha256_state>(state_);
    crypto_hash_sha256_update(&state, bytes.data(), bytes.size());
    state_ = std::bit_cast<decltype(state_)>(state);
    return *this;
}

Sha256Digest Sha256::digest() const {
    auto state = std::bit_cast<crypto_hash_sha256_state>(state_);
    Sha256Digest digest;
    crypto_hash_sha256_final(&state, digest.data());
    return digest;
}

Secret<32> hmac_sha256(ByteView key, ByteView message) {
    return hmac_sha256(key, {message, ByteView()});
}

Secret<32> hmac_sha256(ByteView key, std::initializer_list<ByteView> message) {
    Secret<32> mac;
    crypto_auth_hmacsha256_state state;
    // The library wants a pointer even to an empty key. It wipes the state when it finishes.
    crypto_auth_hmacsha256_init(&state, key.empty() ? mac.data() : key.data(), key.size());
    for (const ByteView part : message) crypto_auth_hmacsha256_update(&state, part.data(), part.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    return mac;
}

Secret<32> hkdf_sha256_expand_block(ByteView prk, ByteView info) {
    Secret<32> block;
    hkdf_sha256_expand(prk, info, block);
    return block;
}

void hkdf_sha256_expand(ByteView prk, ByteView info, ByteSpan output) {
    ensure(output.size() <= MAX_HKDF_BLOCKS * BLOCK_BYTES, "HKDF gives at most 255 blocks");
    ByteView previous;
    for (ByteArray<1> counter{1}; !output.empty(); ++counter[0]) {
        const Secret<32> block = hmac_sha256(prk, {previous, info, counter});
        const size_t size = std::min(output.size(), BLOCK_BYTES);
        std::copy_n(block.data(), size, output.begin());
        previous = output.first(size);
        output = output.subspan(size);
    }
}

}  // namespace kov::crypto
