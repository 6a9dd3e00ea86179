#pragma once

#include "base/json/value.h"
#include "node/node_state.h"

namespace kov::node {

/// The name of the spend proof scheme, as reports give it.
inline constexpr std::string_view SPEND_SCHEME = "KOS3";

/// The document that `status` prints.
json::Object node_status_json(const NodeState& node);

}  // namespace kov::node
