#pragma once

#include "platform/cpu.h"
#include "proof/poseidon/poseidon.h"

namespace kov::proof {

struct PoseidonKernels {
    /// `count` parents of twice as many children, in vector lanes.
    void (*hash_pairs)(const FieldHash* children, FieldHash* parents, std::size_t count);
};
KOV_DECLARE_FOR_EACH_ISA(const PoseidonKernels POSEIDON_KERNELS);

}  // namespace kov::proof
