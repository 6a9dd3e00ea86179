#pragma once

#include "miner/text_courier.h"

namespace kov::miner {

/// Seals the queued texts and pushes them, batch by batch, each in the next block that is due. True when the queue is
/// empty; for one that was so from the start there is no connection. It gives up at the first batch that is not sealed
/// or not taken, and after 64.
Result<bool> miner_drain(node::NodeState& node, TextCourier& courier, const Report& report);

}  // namespace kov::miner
