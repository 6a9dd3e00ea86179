#pragma once

#include "crypto/slh_dsa/hashes.h"
#include "platform/cpu.h"

namespace kov::crypto::slh {

struct AddressedHashKernels {
    /// `count` hashes of `arity` nodes each.
    void (*hash_many)(const Node& pk_seed, const Address* addresses, size_t count, const Node* inputs, size_t arity,
                      Node* outputs);
};

KOV_DECLARE_FOR_EACH_ISA(const AddressedHashKernels ADDRESSED_HASH_KERNELS);

}  // namespace kov::crypto::slh
