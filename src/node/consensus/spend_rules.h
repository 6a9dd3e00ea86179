#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "node/consensus/admission.h"

namespace kov::node {

/// A block's transactions by kind. It points into the block.
struct TxShape {
    /// The transaction without inputs, or null.
    const types::Tx* mint = nullptr;
    /// In block order, each with its id beside it.
    std::vector<const types::Tx*> spends;
    std::vector<types::TxId> spend_ids;
};

Result<TxShape> check_tx_counts(const HashedBlock& block, std::uint32_t spend_cap);

/// No nullifier may be in the chain already, or twice among the spends.
Result<void> check_double_spends(std::span<const types::Tx* const> spends, const NullifierSet& spent);

/// All rules for the spends of a block of this day and mode, except nullifiers and proofs. Gives the commitments of
/// their outputs in order.
Result<std::vector<types::NoteCommitment>> check_spend_rules(std::uint16_t day_index, types::Mode mode,
                                                             std::span<const types::Tx* const> spends,
                                                             const ChainContext& chain);

/// Verifies on all cores. Of several bad proofs it reports the first in block order.
Result<void> check_spend_proofs_parallel(const TxShape& shape, std::uint16_t day_index, types::Mode mode);

}  // namespace kov::node
