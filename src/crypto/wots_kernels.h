#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crypto/wots.h"
#include "platform/cpu.h"

namespace kov::crypto {

inline constexpr std::string_view WOTS_START_TAG = "KOV-WOTS+/v1/sk";
inline constexpr std::string_view WOTS_STEP_TAG = "KOV-WOTS+/v1/chain";
inline constexpr std::string_view WOTS_PUBLIC_KEY_TAG = "KOV-WOTS+/v1/pk";
inline constexpr std::string_view WOTS_MESSAGE_TAG = "KOV-WOTS+/v1/msg";

/// A value that is to be moved along one chain.
struct ChainWalk {
    HashNode value;
    uint32_t chain;
    uint32_t start;
    uint32_t steps;
};

struct WotsKernels {
    /// One key in each lane.
    void (*public_keys)(const WotsKey* keys, size_t count, HashNode* hashes);
    /// One chain in each lane. The walks must be sorted, longest first, so that few lanes idle.
    void (*walk_chains)(const HashNode& pk_seed, ChainWalk* walks, size_t count);
};

KOV_DECLARE_FOR_EACH_ISA(const WotsKernels WOTS_KERNELS);

}  // namespace kov::crypto
