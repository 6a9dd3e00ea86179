#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "node/node_state.h"

/// Moves queued texts into the chain. A text block carries one batch of entries and names further batches, the packs,
/// by their roots; the bodies go into the text store.
namespace kov::node {

/// Makes a text that nobody can open and that looks like `model`. The program passes wallet::make_decoy_text.
using DecoyMaker = std::function<Result<types::SealedText>(const types::SealedText& model)>;

struct SealedBatch {
    /// Null when another process sealed all that was queued.
    SharedBlock block;
    /// How many queued texts the block and its packs took. Decoys do not count.
    std::size_t taken = 0;
    /// Every text of the block and of its packs, decoys too, as the chain holds it: what peers need the bodies of.
    std::vector<types::SealedText> entries;
};

/// Waits until the next block is due, up to a minute, and commits the front of the queue in it. A batch holds at most
/// `count_cap` texts and `byte_cap` bytes of ciphertext, but always its first text.
///
/// Fails with "text rejected: no text" when `node.pending_texts` is empty. A failure before the block is stored leaves
/// the queue as it was and no body behind, and a batch that admission would refuse costs no signature.
Result<SealedBatch> seal_pending_text_batch(NodeState& node, std::uint64_t count_cap, std::uint64_t byte_cap,
                                            const DecoyMaker& make_decoy);

/// seal_pending_text_batch() under the traffic caps in force.
Result<SealedBatch> stamp_pending_texts(NodeState& node, const DecoyMaker& make_decoy);

}  // namespace kov::node
