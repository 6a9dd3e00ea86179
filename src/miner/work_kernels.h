#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"

namespace kov::miner {

/// The work hash covers this many bytes, the last eight of which are the nonce.
inline constexpr std::size_t WORK_MESSAGE_BYTES = 169;
/// The nonces that a kernel tries in one call.
inline constexpr std::uint32_t NONCES_PER_SIEVE = 256;

/// A work hash with its first two blocks done. Only the third holds the nonce, so a try costs one compression.
struct WorkMidstate {
    std::uint32_t chain[8];
    /// With zeros in the place of the nonce.
    std::uint32_t last_block[16];
};

struct WorkKernels {
    /// Whether any of the nonces from `first` on gives a hash whose first four bytes have no bit of `mask` set.
    bool (*sieve)(const WorkMidstate& work, std::uint64_t first, std::uint32_t mask);
};

KOV_DECLARE_FOR_EACH_ISA(const WorkKernels WORK_KERNELS);

}  // namespace kov::miner
