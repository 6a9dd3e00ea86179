#include "crypto/hqc/sampler.h"

#include <array>
#include <cstdint>
#include <span>

#include "crypto/constant_time.h"

namespace kov::crypto::hqc {
namespace {

constexpr size_t KEY_WEIGHT = 100;
constexpr uint32_t NOISE_WEIGHT = 114;
constexpr ByteArray<1> STREAM_DOMAIN{1};

/// Three-byte candidates from here on would favour the low positions.
constexpr uint32_t CANDIDATE_LIMIT = (1U << 24) / RING_BITS * RING_BITS;

/// The remainder of a three-byte number, without the divide instruction, whose time depends on its operands.
uint32_t reduce_position(uint32_t candidate) {
    constexpr uint64_t RECIPROCAL = (uint64_t{1} << 32) / RING_BITS;
    const uint32_t nearly = candidate - static_cast<uint32_t>((candidate * RECIPROCAL) >> 32) * RING_BITS;
    return select(mask_if_less(nearly, RING_BITS), nearly, nearly - RING_BITS);
}

uint32_t mask_if_among(uint32_t position, std::span<const uint32_t> positions) {
    // Positions are small, so only a difference of zero borrows into the top bit.
    uint32_t borrows = 0;
    for (const uint32_t other : positions) borrows |= (position ^ other) - 1;
    return opaque(0 - (borrows >> 31));
}

}  // namespace

Sampler::Sampler(ByteView seed) : stream_(hash::SHAKE256) {
    stream_.absorb(seed).absorb(STREAM_DOMAIN);
}

void Sampler::take(ByteSpan bytes) {
    ByteArray<8> skipped;
    stream_.squeeze(bytes);
    stream_.squeeze(std::span(skipped).first((8 - bytes.size() % 8) % 8));
}

RingElement Sampler::uniform() {
    ByteArray<RING_BYTES> bytes;
    take(bytes);
    return load(bytes);
}

RingElement Sampler::key_vector() {
    std::array<uint32_t, KEY_WEIGHT> positions{};
    size_t count = 0;
    while (count < KEY_WEIGHT) {
        ByteArray<3 * KEY_WEIGHT> batch;
        take(batch);
        for (size_t i = 0; i < batch.size() && count < KEY_WEIGHT; i += 3) {
            const auto candidate = static_cast<uint32_t>(batch[i] << 16 | batch[i + 1] << 8 | batch[i + 2]);
            positions[count] = reduce_position(candidate);
            const uint32_t kept = mask_if_less(candidate, CANDIDATE_LIMIT) &
                                  ~mask_if_among(positions[count], std::span(positions).first(count));
            // The scheme samples by rejection. That a candidate was dropped does not tell which positions were kept.
            count += made_public(kept & 1);
        }
    }
    return from_positions(positions);
}

RingElement Sampler::noise_vector() {
    std::array<uint32_t, NOISE_WEIGHT> positions;
    take({reinterpret_cast<uint8_t*>(positions.data()), sizeof positions});
    for (uint32_t i = 0; i < NOISE_WEIGHT; ++i) {
        positions[i] = i + static_cast<uint32_t>((uint64_t{positions[i]} * (RING_BITS - i)) >> 32);
    }
    // Every later position is above i, so i is free to replace a repeat.
    for (uint32_t i = NOISE_WEIGHT - 1; i-- > 0;) {
        positions[i] = select(mask_if_among(positions[i], std::span(positions).subspan(i + 1)), i, positions[i]);
    }
    return from_positions(positions);
}

}  // namespace kov::crypto::hqc
