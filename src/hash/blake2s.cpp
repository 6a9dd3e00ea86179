#include "hash/blake2s.h"

#include "hash/blake2s_constants.h"
#include "hash/hash_kernels.h"

namespace kov::hash {

Blake2s::Blake2s() {
    state_.chain = std::to_array(BLAKE2S_IV);
    state_.chain[0] ^= BLAKE2S_PARAMETERS;
}

Blake2s& Blake2s::update(ByteView bytes) {
    const auto compress = [this](const uint8_t* block) {
        state_.compressed_size += BLAKE2S_BLOCK_BYTES;
        KOV_FOR_ACTIVE_ISA(HASH_KERNELS).blake2s_block(state_.chain.data(), block, state_.compressed_size, false);
    };
    // A full block waits until more bytes come, since the last block is compressed differently.
    const size_t room = BLAKE2S_BLOCK_BYTES - state_.pending_size;
    if (bytes.size() > room) {
        copy_bytes(ByteSpan(state_.pending).last(room), bytes.first(room));
        compress(state_.pending.data());
        state_.pending_size = 0;
        for (bytes = bytes.subspan(room); bytes.size() > BLAKE2S_BLOCK_BYTES;
             bytes = bytes.subspan(BLAKE2S_BLOCK_BYTES)) {
            compress(bytes.data());
        }
    }
    copy_bytes(ByteSpan(state_.pending).subspan(state_.pending_size), bytes);
    state_.pending_size += bytes.size();
    return *this;
}

void Blake2s::finish_into(Bytes32& digest) const {
    Wiped<State> last = state_;
    std::ranges::fill(ByteSpan(last.pending).subspan(last.pending_size), 0);
    KOV_FOR_ACTIVE_ISA(HASH_KERNELS)
        .blake2s_block(last.chain.data(), last.pending.data(), last.compressed_size + last.pending_size, true);
    std::memcpy(digest.data(), last.chain.data(), digest.size());
}

Bytes32 Blake2s::finish() const {
    Bytes32 digest;
    finish_into(digest);
    return digest;
}

Secret<32> Blake2s::finish_secret() const {
    Secret<32> digest;
    finish_into(digest.array());
    return digest;
}

Bytes32 blake2s(ByteView message) {
    return Blake2s().update(message).finish();
}

void blake2s_many(ByteView messages, std::span<Bytes32> digests) {
    if (digests.empty()) return;
    ensure(messages.size() % digests.size() == 0, "messages differ in length");
    KOV_FOR_ACTIVE_ISA(HASH_KERNELS)
        .blake2s_many({messages.data(), messages.size() / digests.size(), digests.size(),
                       reinterpret_cast<uint8_t*>(digests.data()), sizeof(Bytes32)});
}

}  // namespace kov::hash
