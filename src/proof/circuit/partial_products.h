#pragma once

#include "proof/circuit/challenges.h"
#include "proof/circuit/circuit_data.h"

namespace kov::proof {

/// Writes Z and the partial products of every repetition into their columns of `accumulators`.
///
/// Z is 1 in the first row and takes in one row's `permutation_chunk`s from each row to the next. It comes back to 1
/// after the last row when all connected cells are equal. Panics when the challenges make a denominator zero.
void permutation_partial_products(const CircuitData& circuit, const FieldMatrix& trace,
                                  std::span<const PermutationChallenge> challenges, FieldMatrix& accumulators);

}  // namespace kov::proof
