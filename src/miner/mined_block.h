#pragma once

#include <optional>
#include <vector>

#include "miner/mine_lock.h"
#include "miner/payout.h"
#include "miner/race.h"
#include "miner/report.h"
#include "node/consensus/emission.h"
#include "node/next_block.h"
#include "node/node_state.h"

/// From a chain to the input of a race, and from the race's winner to a stored block.
namespace kov::miner {

/// All that is fixed before the search. While it lives, no other process mines on the folder.
struct BlockJob {
    MineLock lock;
    node::NextBlock next;
    std::vector<types::Tx> spends;

    types::WorkInput work_input(const types::Digest& payout_id = {}) const;
};

/// Catches up with the folder, takes the miner's lock and picks the spends. They stay queued until a block holds them.
Result<BlockJob> begin_block_job(node::NodeState& node);

/// The guard against paying for work that is not this block's, or not this payout's.
Result<void> check_win(const BlockJob& job, const RaceWin& win, std::uint32_t difficulty_bits);

struct MinedBlock {
    node::SharedBlock block;
    node::MintSplit paid;
};

/// Mints the reward to the winner, waits for the block's time, and has the block sealed, stored and counted in the
/// economy. `wallet`, if not null, is the winner's and is scanned afterwards.
///
/// Gives nothing when another block took the height first. No signature is spent then, and the spends stay queued.
Result<std::optional<MinedBlock>> mine_block_core(node::NodeState& node, const BlockJob& job, const RaceWin& win,
                                                  PayoutWallet* wallet, const Report& report);

}  // namespace kov::miner
