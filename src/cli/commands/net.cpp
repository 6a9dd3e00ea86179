#include "base/hex.h"
#include "base/utf8.h"
#include "cli/commands/commands.h"
#include "cli/crash_report.h"
#include "cli/listener_guard.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/pulse.h"
#include "net/mix/sealed_texts.h"
#include "net/push.h"
#include "net/sync.h"
#include "node/kick_file.h"

namespace kov::cli {
namespace {

constexpr Option<std::string> ADDR{.name = "addr", .fallback = "127.0.0.1:9944", .help = "Host and port to listen on"};
constexpr Option<std::string> PEER{.name = "peer", .help = "The peer's host and port, such as 127.0.0.1:9944"};
constexpr Option<uint64_t> FROM{
    .name = "from", .fallback = 0, .help = "Height to start from while this chain is empty"};
constexpr Option<std::optional<std::string>> PEER_TO_PIN{.name = "peer",
                                                         .help = "Peer address to pin, like seed.example.org:9944"};
constexpr Option<std::optional<std::string>> ID{
    .name = "id", .help = "The 64 hex character id that peer showed you through a channel you trust"};

constexpr std::chrono::seconds RESTART_PAUSE{2};
constexpr std::string_view LISTENING = "listening";

Result<void> net_serve(const Invocation& call) {
    const std::string address = call[ADDR];
    KOV_TRY(require_app_lock_for_public(call.data, address));
    node::NodeState node = KOV_TRY(open_node(call.data, call.net));
    KOV_TRY(net::require_lasting_identity(net::link_context().identity));
    KOV_TRY(require_public_listener_pins(call.data, address));

    install_crash_hook(call.data);
    miner::set_pulse_state(call.data, LISTENING);
    const std::jthread pulse = KOV_TRY(miner::start_pulse_thread(call.data));
    print_line("serving {} tip={}", address, node.chain_store->tip_height());
    print_line("a kick file in the data folder asks the listener to start again");
    for (;; node.clock->sleep(RESTART_PAUSE)) {
        if (node::take_kick_file(call.data)) print_line("kick: listening again");
        miner::set_pulse_state(call.data, LISTENING);
        const Result<void> served = serve_chain(node, address, nullptr);
        print_line("listener stopped{}. Starting it again.", served ? "" : ": " + served.error().message());
    }
}

Result<void> net_sync(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data));
    const net::SyncOutcome outcome = KOV_TRY(net::sync_chain_from_seed(call[PEER], call[FROM], *node.chain_store));
    print_line("synced {} blocks from {}", outcome.blocks_received, call[PEER]);
    return {};
}

Result<void> net_push(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data));
    if (node.view.empty()) return fail("no local blocks to push");
    const auto pushed = KOV_TRY(net::push_missing_blocks_to_seed(call[PEER], node.view.blocks()));
    if (pushed.empty()) {
        print_line("peer already has the tip");
        return {};
    }

    // Those of the earlier blocks too, which makes good a push whose texts did not arrive.
    const net::BlockTexts texts = net::collect_block_texts(node.view.blocks(), node.text_store());
    if (const auto sent = net::push_texts_to_peer(call[PEER], texts); !sent) {
        print_line("the blocks are on the peer, the sealed texts will follow: {}", sent.error());
    }
    net::mix_send_sealed_texts(call.data, texts.bodies, [](std::string_view line) { print_line(line); });
    for (const node::SharedBlock& block : pushed) print_line("pushed height {}", block->height());
    return {};
}

Result<void> show_link_id(const net::LinkIdentity& identity) {
    KOV_TRY(net::require_lasting_identity(identity));
    print_line("link id {}", to_hex(identity.id));
    print_line(
        "Give this id to anyone who connects to this machine. They save it with net-link --peer <addr> --id <id>.");
    return {};
}

Result<void> pin_peer(net::LinkPins& pins, std::string_view address, std::string_view id_text) {
    const std::optional<Bytes> id = from_hex(id_text);
    if (!id) return fail("id is not hex: {}", hex_fault(id_text));
    if (id->size() != net::LinkId::size()) return fail("id must be 64 hex characters");
    KOV_TRY(pins.save(address, {to_array<net::LinkId::size()>(*id)}));
    print_line("saved {} as {}", address, to_hex(*id));
    return {};
}

Result<void> net_link(const Invocation& call) {
    KOV_TRY(open_node(call.data));
    const std::optional<std::string> address = call[PEER_TO_PIN];
    const std::optional<std::string> id = call[ID];
    if (address.has_value() != id.has_value()) return fail("give both --peer and --id, or neither");
    net::LinkContext& context = net::link_context();
    return address ? pin_peer(context.pins, *address, trim(*id)) : show_link_id(context.identity);
}

}  // namespace

Command net_serve_command() {
    return {.name = "net-serve", .about = "TCP peer serve (blocks forever)", .options = {ADDR}, .run = net_serve};
}

Command net_sync_command() {
    return {.name = "net-sync", .about = "Pull blocks from a peer", .options = {PEER, FROM}, .run = net_sync};
}

Command net_push_command() {
    return {.name = "net-push", .about = "Push tip block to a peer", .options = {PEER}, .run = net_push};
}

Command net_link_command() {
    return {.name = "net-link",
            .about = "Show this machine's link id, or save the id a peer must show",
            .options = {PEER_TO_PIN, ID},
            .run = net_link};
}

}  // namespace kov::cli
