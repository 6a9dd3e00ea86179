#include "cli/listener_guard.h"

#include "base/thread.h"
#include "cli/output.h"
#include "net/listener.h"
#include "net/peer_server.h"
#include "node/text_removal.h"
#include "platform/process.h"
#include "vault/app_lock.h"

namespace kov::cli {
namespace {

constexpr size_t MIN_PUBLIC_PINS = 2;
constexpr std::chrono::seconds SHRED_INTERVAL{2};

}  // namespace

Result<void> require_app_lock_for_public(const Path& data, std::string_view address) {
    if (!net::is_public_listen_address(address) || vault::app_lock_exists(data)) return {};
    return fail("set an app password before a public listener. Sealer and mix keys must not sit on a machine seal.");
}

Result<void> require_public_listener_pins(const Path& data, std::string_view address) {
    if (!net::is_public_listen_address(address)) return {};
    const size_t pinned = KOV_TRY(net::LinkPins::load(data)).pinned_link_id_count();
    if (pinned >= MIN_PUBLIC_PINS) return {};
    return fail("pin {} different peers before a public chain listener. This node has {}. One pin is still one shop.",
                MIN_PUBLIC_PINS, pinned);
}

Result<void> serve_chain(node::NodeState& node, std::string_view address, net::SharedHsInbox* inbox) {
    // Other commands do this when they open the folder, which a seed may not do for months.
    const std::jthread shredder = KOV_TRY(start_thread([&](const std::stop_token& stop) {
        while (sleep_unless_stopped(stop, SHRED_INTERVAL)) ignore_failure(node::follow_text_removals(node));
    }));
    // Each of 32 sessions may unpack a message of 8 MiB, one after the other, on a thread of its own.
    platform::return_freed_memory();
    const auto report = [](const Error& reason) { print_error_line("peer dropped: {}", reason); };
    return net::start_chain_peer_server(address,
                                        {.store = *node.chain_store, .inbox = inbox, .on_peer_dropped = report});
}

}  // namespace kov::cli
