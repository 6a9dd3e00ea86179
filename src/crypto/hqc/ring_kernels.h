#pragma once

#include "crypto/hqc/ring.h"
#include "platform/cpu.h"

namespace kov::crypto::hqc {

/// Every array of words is aligned to 16 bytes.
struct RingKernels {
    /// Two factors of `PADDED_WORDS` words give twice as many, not yet reduced.
    void (*carryless_product)(const uint64_t* a, const uint64_t* b, uint64_t* product);
    /// Writes all `PADDED_WORDS` words.
    void (*set_positions)(const uint32_t* positions, size_t count, uint64_t* words);
};

KOV_DECLARE_FOR_EACH_ISA(const RingKernels RING_KERNELS);

}  // namespace kov::crypto::hqc
