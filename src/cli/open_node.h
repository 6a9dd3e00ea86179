#pragma once

#include "node/node_state.h"

/// Every command opens its folder through here, so that what belongs to the process and not to the node is set up in
/// one place.
namespace kov::cli {

/// With KOV_TRACE_OPEN set, to any value, it reports on standard error how long each stage took.
Result<node::NodeState> open_node(const Path& data, types::ChainNet net);
/// Under the network that the folder is bound to.
Result<node::NodeState> open_node(const Path& data);

/// Makes the folder and shows that it opens, for a command that has no other use for the node.
Result<void> ensure_node_folder(const Path& data);

}  // namespace kov::cli
