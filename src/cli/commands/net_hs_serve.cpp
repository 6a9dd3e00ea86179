#include "cli/commands/commands.h"
#include "cli/listener_guard.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "net/link_context.h"

namespace kov::cli {
namespace {

constexpr Option<std::string> ADDR{.name = "addr", .fallback = "127.0.0.1:9945", .help = "Host and port to listen on"};

Result<void> net_hs_serve(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(net::require_lasting_identity(net::link_context().identity));
    net::SharedHsInbox inbox;
    print_line("hs-serving {} tip={} inbox=SharedHsInbox (votes+NewView)", call[ADDR], node.view.height());
    return serve_chain(node, call[ADDR], &inbox);
}

}  // namespace

Command net_hs_serve_command() {
    return {.name = "net-hs-serve",
            .about = "TCP peer serve with SharedHsInbox (votes + NewView)",
            .options = {ADDR},
            .run = net_hs_serve};
}

}  // namespace kov::cli
