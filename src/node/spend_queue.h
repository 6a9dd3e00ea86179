#pragma once

#include <functional>
#include <vector>

#include "node/next_block.h"
#include "node/node_state.h"

/// "mempool.json", where the wallets and the miner of a folder meet, and the miner's pick in "mine-spends.json".
///
/// A spend stays for as long as the next block could carry it. One that is spent, or whose day or anchor has
/// passed, drops out without a message, and its note can be spent again.
namespace kov::node {

/// Reads the file afresh into `node.mempool`. A damaged file counts as empty.
void load_mempool_json(NodeState& node);

/// Queues all of the spends or none, and gives their ids.
Result<std::vector<types::TxId>> submit_txs_to_mempool(NodeState& node, std::vector<types::Tx> txs);
Result<types::TxId> submit_tx_to_mempool(NodeState& node, types::Tx tx);

/// How many more spends made for `next` the chain can carry at best, before their day or their anchor has passed.
std::size_t spend_queue_room(const NodeState& node, const NextBlock& next);

/// The spends of `node.mempool` for that block: by priority, within the live cap and within the size of a block.
std::vector<types::Tx> select_block_spends(const NodeState& node, const NextBlock& next);
/// The same, and records the pick.
Result<std::vector<types::Tx>> select_mine_spends(const NodeState& node, const NextBlock& next);
/// The recorded pick; empty when there is none.
Result<std::vector<types::Tx>> load_mine_spends(const NodeState& node);

/// Rewrites the file without the spends that the chain now holds, and forgets the pick. commit_mined_block() calls
/// it once its block is stored, so a block that fails loses no spend.
Result<void> clear_mined_spends_from_mempool(NodeState& node);

/// Queues the spends of a block again, for when that block has left the chain or is about to. `leave` runs while the
/// file is locked and already holds them, so a kill at any moment finds each spend in the chain or in the file.
Result<void> return_spends_to_mempool(NodeState& node, const types::Block& block,
                                      const std::function<Result<void>()>& leave = {});

}  // namespace kov::node
