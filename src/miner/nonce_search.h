#pragma once

#include <cstdint>
#include <optional>

#include "miner/work_kernels.h"
#include "types/work.h"

namespace kov::miner {

/// Whether the hash starts with that many zero bits. No hash meets a difficulty of 0.
bool meets_difficulty(const types::Digest& hash, std::uint32_t bits);

/// Tries nonces for one work input, as many at once as the processor has lanes.
class NonceSearch {
public:
    static constexpr std::uint64_t NONCES_PER_STEP = NONCES_PER_SIEVE;

    NonceSearch(const types::WorkInput& input, std::uint32_t bits);

    /// The first of the NONCES_PER_STEP nonces from `first` on, modulo 2^64, whose work hash meets the difficulty.
    std::optional<std::uint64_t> step(std::uint64_t first) const;

private:
    types::WorkInput input_;
    std::uint32_t bits_;
    std::uint32_t first_word_mask_;
    WorkMidstate midstate_{};
};

}  // namespace kov::miner
