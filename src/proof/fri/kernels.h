#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"
#include "proof/field/matrix.h"
#include "proof/fri/digest.h"

namespace kov::proof {

/// The loops that hash in Keccak's vector lanes.
struct KeccakKernels {
    /// `keccak25_hash_field_elements` of `count` rows from `first_row`, a multiple of eight, on.
    void (*hash_rows)(const FieldMatrix& matrix, std::size_t first_row, std::size_t count, KeccakDigest* digests);

    /// parents[i] becomes `keccak25_two_to_one` of children[2i] and children[2i + 1].
    void (*hash_pairs)(const KeccakDigest* children, KeccakDigest* parents, std::size_t count);

    /// The first nonce from `begin` to `end` that, written over element `position` of the sponge state, makes the
    /// eighth word of the permutation's hash chain begin with `bits` zero bits; else `end`. That word is the next
    /// challenge unless an earlier one is rejected, so the caller must confirm the nonce.
    std::uint64_t (*find_nonce)(const Fp* state, std::size_t position, std::uint32_t bits, std::uint64_t begin,
                                std::uint64_t end);
};
KOV_DECLARE_FOR_EACH_ISA(const KeccakKernels KECCAK_KERNELS);

}  // namespace kov::proof
