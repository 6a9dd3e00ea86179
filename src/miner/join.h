#pragma once

#include <string>

#include "miner/solo.h"
#include "wallet/sync.h"

/// Mining in step with a seed node, unattended.
namespace kov::miner {

struct JoinPlan {
    /// "host:port".
    std::string peer;
    /// Counts only the freshly mined blocks that the seed takes.
    BlockGoal goal;
    /// For starting afresh when the node can no longer follow its folder.
    wallet::NodeOpener open_node;
};

/// Repeats a cycle until the goal is reached: sync, push what the seed lacks, seal the queued texts, mine one block,
/// push it. Whatever fails is reported and waited out; every cycle that pushes nothing ends in a pause or by a kick.
///
/// A block is taken back only while it is the tip and was mined in this very cycle, and only when the seed has said no
/// to it or the folder no longer opens. Its spends are then queued again. A lost link takes nothing back. What this
/// machine's blocks carried is queued again when a heavier branch replaces them, and texts that did not reach the seed
/// are sent again.
void miner_join_loop(node::NodeState node, SoloMiner miner, const JoinPlan& plan, const Report& report);

}  // namespace kov::miner
