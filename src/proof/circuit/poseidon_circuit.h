#pragma once

// The Poseidon rounds on extension targets, layer by layer. Hashing inside a circuit does not need this: it takes one
// `PoseidonGate` row (gadgets.h). Evaluating that gate's constraints inside a circuit does.

#include <functional>

#include "proof/circuit/builder.h"

namespace kov::proof {

/// One product in a row of the MDS matrix.
struct MdsTerm {
    Fp entry;
    std::size_t input;
};

/// The circulant's terms and then the diagonal's, even where that is zero.
std::array<MdsTerm, SPONGE_WIDTH + 1> mds_row_terms(std::size_t row);

using CircuitSboxHook = std::function<void(std::size_t round, std::size_t index, ExtensionTarget& value)>;

/// `poseidon_rounds` with targets. With enough routed wires each MDS layer is one `PoseidonMdsGate` row and all rounds
/// take the plain form; with fewer it is arithmetic, and the partial rounds take the sparse form.
void circuit_poseidon_rounds(CircuitBuilder& builder, PoseidonState<ExtensionTarget>& state,
                             const CircuitSboxHook& at_sbox_input);

}  // namespace kov::proof
