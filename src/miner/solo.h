#pragma once

#include "miner/mined_block.h"

/// Mining for the one payout that "miner.json" names.
namespace kov::miner {

/// What lasts from block to block, so that each costs the same however long the chain is.
struct SoloMiner {
    /// The payout is the one that was connected when mining began; the counters follow the file.
    types::MinerConfig config{};
    /// Absent for a payout to a bare address.
    std::optional<PayoutWallet> wallet{};
    std::uint32_t power = 1;

    std::uint32_t shown_power() const { return std::max<std::uint32_t>(power, 1); }
};

/// How many blocks a command is to mine.
struct BlockGoal {
    /// 0 is no end.
    std::uint64_t blocks = 0;

    bool is_reached_by(std::uint64_t mined) const { return blocks != 0 && mined >= blocks; }
    std::string text() const { return blocks == 0 ? "forever" : std::to_string(blocks); }
};

/// Searches for, stores and counts the next block. Gives nothing when another block took its height first.
Result<std::optional<MinedBlock>> mine_one_block(node::NodeState& node, SoloMiner& miner, const Report& report);

/// Takes a block that has left the chain out of both settings files. `before` is `miner.config` before it was mined.
Result<void> uncount_block(const Path& data, SoloMiner& miner, const types::MinerConfig& before,
                           const node::MintSplit& paid);

}  // namespace kov::miner
