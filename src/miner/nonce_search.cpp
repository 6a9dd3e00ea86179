#include "miner/nonce_search.h"

#include "hash/blake2s.h"

namespace kov::miner {
namespace {

/// The leading bits of a hash, as they lie in its first little-endian word.
std::uint32_t leading_bits_mask(std::uint32_t bits) {
    constexpr std::uint32_t ALL = ~std::uint32_t{0};
    return bits >= 32 ? ALL : std::byteswap(~(ALL >> bits));
}

}  // namespace

bool meets_difficulty(const types::Digest& hash, std::uint32_t bits) {
    return bits != 0 && types::leading_zero_bits(hash) >= bits;
}

NonceSearch::NonceSearch(const types::WorkInput& input, std::uint32_t bits)
    : input_(input), bits_(bits), first_word_mask_(leading_bits_mask(bits)) {
    const Bytes prefix = types::miner_work_prefix_v5(input);
    ensure(prefix.size() + sizeof(std::uint64_t) == WORK_MESSAGE_BYTES, "the work hash has another layout");
    const std::size_t rest = prefix.size() % hash::BLAKE2S_BLOCK_BYTES;
    std::ranges::copy(hash::Blake2s().update(prefix).midstate(), midstate_.chain);
    std::memcpy(midstate_.last_block, ByteView(prefix).last(rest).data(), rest);
}

std::optional<std::uint64_t> NonceSearch::step(std::uint64_t first) const {
    if (!KOV_FOR_ACTIVE_ISA(WORK_KERNELS).sieve(midstate_, first, first_word_mask_)) return std::nullopt;
    // This happens about once a block, and leaves the verdict to the very function that admission uses.
    for (std::uint64_t offset = 0; offset < NONCES_PER_STEP; ++offset) {
        if (meets_difficulty(types::miner_work_hash_v5(input_, first + offset), bits_)) return first + offset;
    }
    return std::nullopt;
}

}  // namespace kov::miner
