#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "node/next_block.h"
#include "node/node_state.h"

/// Blocks made on this machine. Each is sealed here and then admitted like a stranger's.
///
/// Until the store has taken a block nothing changes, in the node or in its queues. An error can still follow after
/// that (a ledger that cannot be saved): `node.view` then shows the block.
namespace kov::node {

/// More than the larger seal, the one by SLH-DSA, takes in a block's JSON.
inline constexpr std::size_t SEAL_JSON_ROOM = 300'000;

/// Refuses unless this machine is a live sealer, or the chain has none yet.
Result<void> check_right_to_seal(const NodeState& node);

/// Whether its seal names this machine.
bool is_own_block(const NodeState& node, const HashedBlock& block);

/// Adds the nullifier root and as many queued sealer joins as fit, seals the block, stores it and applies its drops.
/// It uses up no signature when this machine is no live sealer, or when the tip has moved on (CHAIN_CHANGED_TEXT).
Result<SharedBlock> stamp_and_commit_block(NodeState& node, types::Block block);

/// How many heights a command tries for before it gives up.
inline constexpr int MAX_COMMIT_ATTEMPTS = 8;

using BlockFiller = std::function<Result<void>(types::Block&)>;

/// Commits a block without work on the current tip: waits until one is due, lets `fill` put content into the empty
/// block, and stamps it. `fill` runs while no other process on the folder can seal, and its error is the result.
///
/// Gives null when another block took the height first. The node has then seen that block, and the caller can decide
/// whether it still needs one of its own.
Result<SharedBlock> try_commit_next_block(NodeState& node, const BlockFiller& fill);
/// The same at a time of the caller's choice. `next` must follow `node.view`.
Result<SharedBlock> try_commit_block(NodeState& node, const NextBlock& next, const BlockFiller& fill);

/// What a miner has found for one NextBlock.
struct MinedWork {
    /// The mint, then the spends.
    std::vector<types::Tx> transactions;
    std::vector<types::CoinbaseNote> coinbase;
    std::uint64_t work_nonce = 0;
    types::Digest work_commit{};
};

/// The unsealed block that `work` makes on `chain`.
Result<types::Block> build_mined_block(const ChainView& chain, const NextBlock& next, types::ChainNet net,
                                       MinedWork work);

/// Waits for the block's time and commits it. Then it books the payouts in the ledger and takes the spends out of
/// the mempool; the caller changes neither.
Result<SharedBlock> commit_mined_block(NodeState& node, const NextBlock& next, MinedWork work);

/// Withdraws texts, in the next block that is due.
Result<SharedBlock> append_drop_block(NodeState& node, const std::vector<types::TextDrop>& drops);

/// Takes the mined block `id` off the chain again, and queues its spends and sealer joins anew. It does nothing, and
/// gives false, unless that block is still the tip.
Result<bool> roll_back_tip(NodeState& node, const types::BlockId& id);

}  // namespace kov::node
