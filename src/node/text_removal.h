#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "node/node_state.h"

/// The end of a text, by its sender's drop or by its keep time. Its ciphertext is destroyed wherever the folder holds
/// it (queue, text store, stored blocks, leftover copies), and a tombstone keeps it from coming back.
namespace kov::node {

/// Refuses a drop whose text is neither in the chain nor queued, or whose token is not that text's.
Result<void> check_text_drops(const NodeState& node, std::span<const types::TextDrop> drops);

/// For each drop, whether it would pass check_text_drops().
std::vector<bool> which_drops_pass(const NodeState& node, std::span<const types::TextDrop> drops);

/// Applies the drops that would pass check_text_drops(). A block from elsewhere may carry others, and those must not
/// keep the folder from opening, so they are passed over.
Result<void> apply_block_drops(NodeState& node, std::span<const types::TextDrop> drops);
/// Applies every drop of the chain that has no tombstone yet.
Result<void> replay_text_drops(NodeState& node);

/// Removes the texts that have ended by `time`, and gives how many ciphertexts of the chain that destroyed.
Result<std::uint64_t> prune_expired_texts(NodeState& node, std::uint64_t time);

/// For a process that stays open while blocks arrive: catches up with the chain and, if that has moved, destroys the
/// texts that it has dropped or ended. It makes no block.
Result<void> follow_text_removals(NodeState& node);

/// Nodes measure keep times by the chain's clock. While a text has ended by `now` but not by the tip's time, a live
/// sealer moves that clock on with empty blocks, at most 64 a call and none ahead of `now`, and prunes.
Result<std::uint64_t> drop_expired_texts(NodeState& node, std::uint64_t now);

}  // namespace kov::node
