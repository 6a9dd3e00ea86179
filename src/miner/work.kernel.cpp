#include "hash/blake2s_lanes.h"
#include "miner/work_kernels.h"

namespace kov::miner::KOV_ISA {
namespace {

using hash::KOV_ISA::U32_LANES;
using hash::KOV_ISA::U32Lanes;

constexpr std::size_t NONCE_OFFSET = (WORK_MESSAGE_BYTES - sizeof(std::uint64_t)) % sizeof(WorkMidstate::last_block);
constexpr std::size_t NONCE_WORD = NONCE_OFFSET / 4;
/// The nonce starts inside a word, so it reaches into a third one.
constexpr unsigned NONCE_SHIFT = NONCE_OFFSET % 4 * 8;
static_assert(NONCE_SHIFT != 0 && NONCES_PER_SIEVE % U32_LANES == 0);

KOV_INLINE U32Lanes first_hash_words(const WorkMidstate& work, U32Lanes low, U32Lanes high) {
    U32Lanes chain[8];
    U32Lanes block[16] = {};
#pragma GCC unroll 8
    for (std::size_t i = 0; i < 8; ++i) chain[i] = U32Lanes{} + work.chain[i];
    // The padding stays a constant zero, which the compiler then leaves out of the rounds.
#pragma GCC unroll 16
    for (std::size_t i = 0; i <= NONCE_WORD; ++i) block[i] += work.last_block[i];
    block[NONCE_WORD] |= low << NONCE_SHIFT;
    block[NONCE_WORD + 1] = low >> (32 - NONCE_SHIFT) | high << NONCE_SHIFT;
    block[NONCE_WORD + 2] = high >> (32 - NONCE_SHIFT);
    hash::KOV_ISA::blake2s_compress(chain, block, WORK_MESSAGE_BYTES, true);
    return chain[0];
}

bool sieve(const WorkMidstate& work, std::uint64_t first, std::uint32_t mask) {
    const auto first_low = static_cast<std::uint32_t>(first);
    const U32Lanes first_high = U32Lanes{} + static_cast<std::uint32_t>(first >> 32);
    U32Lanes low{};
    for (std::uint32_t lane = 0; lane < U32_LANES; ++lane) low[lane] = first_low + lane;

    U32Lanes passed{};
    for (std::size_t tried = 0; tried < NONCES_PER_SIEVE; tried += U32_LANES) {
        const U32Lanes high = low < first_low ? first_high + 1 : first_high;
        passed |= reinterpret_cast<U32Lanes>((first_hash_words(work, low, high) & mask) == 0);
        low += static_cast<std::uint32_t>(U32_LANES);
    }

    std::uint32_t any = 0;
    for (std::size_t lane = 0; lane < U32_LANES; ++lane) any |= passed[lane];
    return any != 0;
}

}  // namespace

const WorkKernels WORK_KERNELS = {sieve};

}  // namespace kov::miner::KOV_ISA
