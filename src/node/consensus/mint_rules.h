#pragma once

#include <vector>

#include "base/result.h"
#include "node/consensus/admission.h"
#include "node/consensus/spend_rules.h"

namespace kov::node {

/// Checks that a mined block pays the scheduled amount to its miner and its host, and that its work earned that. Gives
/// the commitments of the new notes.
///
/// The block's seal and its link to the parent must have been checked, and `shape` must hold a mint.
Result<std::vector<types::NoteCommitment>> check_mint(const HashedBlock& block, const TxShape& shape,
                                                      const ChainContext& chain);

/// The note root that a chain's first block builds on.
const types::NoteRoot& empty_note_root();

/// The note root that a child of `parent` builds on; `parent` is null for a first block.
const types::NoteRoot& note_root_of(const HashedBlock* parent);

}  // namespace kov::node
