#include "hash/keccak.h"

#include <algorithm>

#include "hash/hash_kernels.h"

namespace kov::hash {
namespace {

constexpr uint8_t LAST_PADDING_BIT = 0x80;

void xor_into(uint8_t* __restrict to, const uint8_t* __restrict from, size_t size) {
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        const uint64_t word = load_le<uint64_t>({to + i, size - i}) ^ load_le<uint64_t>({from + i, size - i});
        std::memcpy(to + i, &word, sizeof word);
    }
    for (; i < size; ++i) to[i] ^= from[i];
}

}  // namespace

void keccak_permute(KeccakState& state) {
    KOV_FOR_ACTIVE_ISA(HASH_KERNELS).keccak_permute(state.data());
}

Sponge& Sponge::absorb(ByteView bytes) {
    ensure(!squeezing_, "sponge absorbs after squeezing");
    while (!bytes.empty()) {
        const size_t step = std::min(bytes.size(), kind_.rate - offset_);
        xor_into(state_bytes() + offset_, bytes.data(), step);
        bytes = bytes.subspan(step);
        offset_ += step;
        if (offset_ == kind_.rate) {
            keccak_permute(state_);
            offset_ = 0;
        }
    }
    return *this;
}

void Sponge::squeeze(ByteSpan out) {
    if (!squeezing_) {
        state_bytes()[offset_] ^= kind_.padding;
        state_bytes()[kind_.rate - 1] ^= LAST_PADDING_BIT;
        offset_ = kind_.rate;
        squeezing_ = true;
    }
    while (!out.empty()) {
        if (offset_ == kind_.rate) {
            keccak_permute(state_);
            offset_ = 0;
        }
        const size_t step = std::min(out.size(), kind_.rate - offset_);
        copy_bytes(out, {state_bytes() + offset_, step});
        out = out.subspan(step);
        offset_ += step;
    }
}

Bytes32 keccak256(ByteView message) {
    return Sponge(KECCAK_256).absorb(message).squeeze<Bytes32>();
}

Bytes32 keccak256_of_public_block(ByteView message) {
    ensure(message.size() <= KECCAK_256_BLOCK_MESSAGE, "message is longer than one block");
    KeccakState state{};
    auto* const bytes = reinterpret_cast<uint8_t*>(state.data());
    std::ranges::copy(message, bytes);
    bytes[message.size()] ^= KECCAK_256.padding;
    bytes[KECCAK_256.rate - 1] ^= LAST_PADDING_BIT;
    keccak_permute(state);
    Bytes32 digest;
    std::copy_n(bytes, digest.size(), digest.begin());
    return digest;
}

void sponge_many(SpongeKind kind, size_t count, ByteView messages, ByteSpan outputs) {
    if (count == 0) return;
    ensure(messages.size() % count == 0 && outputs.size() % count == 0, "messages differ in length");
    const MessageBatch batch = {messages.data(), messages.size() / count, count, outputs.data(),
                                outputs.size() / count};
    KOV_FOR_ACTIVE_ISA(HASH_KERNELS).sponge_many(batch, kind.rate, kind.padding);
}

}  // namespace kov::hash
