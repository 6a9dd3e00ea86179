#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "node/node_state.h"

/// "pending-text.json": the texts of this folder's wallets that wait for a text block.
///
/// A text leaves the queue by entering the chain: every read passes over those that the chain holds or that have a
/// tombstone. So sealing is try_commit_next_block() with a `fill` that calls load_pending_texts() and copies from the
/// front, and then save_pending_texts(). A failure or a kill in between neither loses a text nor seals one twice.
namespace kov::node {

/// Reads the file afresh into `node.pending_texts`. A damaged file counts as empty.
void load_pending_texts(NodeState& node);

/// Takes the file's lock, catches up with the chain, reads the queue afresh and lets `change` alter it. When that
/// succeeds the file is replaced and its old bytes are scrubbed.
Result<void> change_pending_texts(NodeState& node,
                                  const std::function<Result<void>(std::vector<types::SealedText>&)>& change);

/// Rewrites the file without the texts that have left the queue.
Result<void> save_pending_texts(NodeState& node);

/// Checks each text, starts its keep time at `now` and queues all of them or none, with one write.
Result<void> queue_pending_texts(NodeState& node, std::vector<types::SealedText> texts, std::uint64_t now);
Result<void> queue_pending_text(NodeState& node, types::SealedText text, std::uint64_t now);

/// Queues again, with the keep times that they have, the texts of a block that has left the chain. Those whose bodies
/// are gone, or that are queued or in the chain already, are passed over.
Result<void> return_texts_to_queue(NodeState& node, std::span<const types::SealedText> entries);

}  // namespace kov::node
