#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"

namespace kov::hash {

/// `count` messages of `length` bytes each, end to end, and room for `output_length` bytes for each.
struct MessageBatch {
    const uint8_t* messages;
    size_t length;
    size_t count;
    uint8_t* outputs;
    size_t output_length;
};

struct HashKernels {
    /// `length` counts the message bytes up to the end of this block.
    void (*blake2s_block)(uint32_t* chain, const uint8_t* block, uint64_t length, bool last);
    void (*blake2s_many)(const MessageBatch& batch);
    void (*keccak_permute)(uint64_t* state);
    void (*sponge_many)(const MessageBatch& batch, size_t rate, uint8_t padding);
};

KOV_DECLARE_FOR_EACH_ISA(const HashKernels HASH_KERNELS);

}  // namespace kov::hash
