#include "cli/open_node.h"

#include <chrono>

#include "cli/output.h"
#include "net/link_context.h"
#include "node/node_error.h"
#include "platform/file.h"
#include "platform/process.h"
#include "types/chain_net.h"

namespace kov::cli {

Result<node::NodeState> open_node(const Path& data, types::ChainNet net) {
    node::OpenOptions options;
    if (platform::environment_variable("KOV_TRACE_OPEN")) {
        options.on_stage = [start = std::chrono::steady_clock::now()](std::string_view stage) {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            print_error_line("open {}: {} ms", stage, elapsed / std::chrono::milliseconds(1));
        };
    }
    // The context takes its network from the folder's binding.
    KOV_TRY(node::as_consensus(types::ensure_chain_net(data, net)));
    KOV_TRY(node::as_consensus(net::init_link_context(data)));
    return node::open_node(data, net, options);
}

Result<node::NodeState> open_node(const Path& data) {
    return open_node(data, node::folder_net(data));
}

Result<void> ensure_node_folder(const Path& data) {
    KOV_TRY(platform::create_directories(data));
    KOV_TRY(open_node(data));
    return {};
}

}  // namespace kov::cli
