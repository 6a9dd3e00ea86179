#pragma once

#include "base/json/value.h"
#include "node/node_state.h"

namespace kov::node {

/// The document that `status` prints.
json::Object node_status_json(const NodeState& node);

}  // namespace kov::node
