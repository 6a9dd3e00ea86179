#pragma once

#include <array>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "proof/field/goldilocks.h"
#include "proof/poseidon/constants.h"

namespace kov::proof {

/// A Poseidon digest.
using FieldHash = std::array<Fp, 4>;

/// The four elements as little-endian words.
Bytes32 field_hash_to_bytes(const FieldHash& hash);

/// Nothing when a word is p or more. Reducing it instead would give one hash a second spelling.
std::optional<FieldHash> field_hash_from_bytes(const Bytes32& bytes);

std::array<Fp, SPONGE_WIDTH> poseidon_permute(std::array<Fp, SPONGE_WIDTH> state);

/// The sponge in overwrite mode. Nothing marks the length, so a caller with inputs of several kinds must put a domain
/// element into them. The empty input hashes to zeros.
FieldHash poseidon_hash_no_pad(std::span<const Fp> input);

/// The hash of the eight elements: a parent in the note tree.
FieldHash poseidon_two_to_one(const FieldHash& left, const FieldHash& right);

/// parents[i] becomes `poseidon_two_to_one` of children[2i] and children[2i + 1]. The pairs share vector lanes.
void poseidon_hash_pairs(std::span<const FieldHash> children, std::span<FieldHash> parents);

}  // namespace kov::proof
