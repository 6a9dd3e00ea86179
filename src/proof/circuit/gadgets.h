#pragma once

// Building blocks over base-field targets.

#include "proof/circuit/builder.h"

namespace kov::proof {

/// 1 where x and y are equal, else 0.
BoolTarget builder_is_equal(CircuitBuilder& builder, Target x, Target y);

/// The low `num_bits` bits of x, least significant first. Below 64 bits this also requires x < 2^num_bits, which makes
/// it the range check.
std::vector<BoolTarget> builder_split_le_bits(CircuitBuilder& builder, Target x, std::size_t num_bits);

/// `poseidon_permute` in one row.
PoseidonState<Target> builder_permute(CircuitBuilder& builder, const PoseidonState<Target>& state);

/// `poseidon_hash_no_pad`, in one row for every eight inputs.
HashTarget builder_hash_no_pad(CircuitBuilder& builder, std::span<const Target> inputs);

}  // namespace kov::proof
