#pragma once

#include <map>
#include <vector>

#include "miner/report.h"
#include "node/node_state.h"

namespace kov::miner {

/// The recent blocks that this machine sealed. Nothing relays payments, texts or deletions but those blocks, so what
/// one of them carries is lost with it when a heavier branch replaces it.
class OwnBlocks {
public:
    /// Takes note of those that `node` shows now. Call it before the node may follow a switch.
    void watch(const node::NodeState& node);

    /// For each that has left the chain, queues its spends and texts again and puts its drops into a new block. A text
    /// or a drop gets three more chances and is then given up with a warning: a block without work can lose for as
    /// long as another sealer mines, and meanwhile keeps this one from mining.
    Result<void> rescue_abandoned(node::NodeState& node, const Report& report);

    /// By height. After rescue_abandoned() all of them are on the chain.
    std::vector<node::SharedBlock> blocks() const;

private:
    Result<void> rescue(node::NodeState& node, const node::SharedBlock& block, const Report& report);

    std::map<std::pair<std::uint64_t, types::BlockId>, node::SharedBlock> watched_;
    /// How often the text of a bind, or its drop, has left the chain.
    std::map<types::TextBind, int> losses_;
};

}  // namespace kov::miner
