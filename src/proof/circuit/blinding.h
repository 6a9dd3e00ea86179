#pragma once

#include "proof/circuit/config.h"
#include "proof/field/matrix.h"
#include "proof/field/random.h"

namespace kov::proof {

/// The rows of random values that follow a circuit's own. There are more of them than a proof reveals values of any one
/// polynomial, so what it reveals says nothing about the witness.
///
/// The regular rows blind the wires. Pairs of rows follow whose routed cells are equal and connected: only a cell that
/// the permutation moves contributes a factor other than 1, so these are what blinds Z and the partial products.
struct BlindingRows {
    std::size_t first_row = 0;
    std::size_t regular = 0;
    std::size_t pairs = 0;

    std::size_t first_pair_row() const { return first_row + regular; }
    std::size_t end() const { return first_pair_row() + 2 * pairs; }
};

/// The blinding of a circuit of `num_rows` rows; none without `zero_knowledge`.
BlindingRows plan_blinding(const CircuitConfig& config, std::size_t num_rows);

void fill_blinding_rows(FieldMatrix& trace, const BlindingRows& rows, std::size_t num_routed_wires,
                        RandomElements& random);

}  // namespace kov::proof
