#pragma once

#include <string_view>

#include "net/hs_inbox.h"
#include "node/node_state.h"

/// What the commands that listen have in common.
namespace kov::cli {

/// Keys that face other machines must lie under an app password, and not only in the machine's hold.
Result<void> require_app_lock_for_public(const Path& data, std::string_view address);
/// A public node that knows a single peer believes whatever that peer says.
Result<void> require_public_listener_pins(const Path& data, std::string_view address);

/// Serves the node's chain until listening fails, and reports dropped peers on standard error. `inbox` may be null.
/// Meanwhile another thread uses `node` to shred the texts that arriving blocks drop or end.
Result<void> serve_chain(node::NodeState& node, std::string_view address, net::SharedHsInbox* inbox);

}  // namespace kov::cli
