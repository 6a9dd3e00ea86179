#pragma once

#include <span>
#include <string_view>

#include "miner/report.h"
#include "node/node_state.h"

/// Gets the texts of a folder to a seed.
namespace kov::miner {

/// Sends the packs and bodies that `blocks` name, once the seed has those blocks. They are on the seed whatever becomes
/// of this, so a failure is only reported, after `complaint`. The bodies also go through the mix, if there is a route.
void push_texts_after(const node::NodeState& node, std::string_view peer, std::span<const node::SharedBlock> blocks,
                      std::string_view complaint, const Report& report);

/// Seals the queued texts and pushes them, batch by batch, each in the next block that is due. True when the queue is
/// empty; for one that was so from the start there is no connection. It gives up at the first batch that is not sealed
/// or not taken, and after 64.
Result<bool> miner_drain(node::NodeState& node, std::string_view peer, const Report& report);

}  // namespace kov::miner
