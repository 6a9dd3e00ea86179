#include <thread>

#include "base/json/json.h"
#include "base/utf8.h"
#include "cli/commands/commands.h"
#include "cli/listener_guard.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "net/mix/directory.h"
#include "net/mix/directory_exchange.h"
#include "net/mix/hop_service.h"
#include "net/mix/sealed_texts.h"
#include "net/mix/sender.h"
#include "platform/whole_file.h"

namespace kov::cli {
namespace {

using platform::unix_now;

constexpr std::chrono::seconds REPORT_INTERVAL{30};

constexpr Option<std::string> ADDR{.name = "addr", .fallback = "127.0.0.1:9950", .help = "This hop's host and port"};
constexpr Option<std::string> PEER{.name = "peer", .help = "The peer's host and port, such as 127.0.0.1:9944"};
constexpr Option<std::optional<std::string>> ROUTE{
    .name = "route",
    .help =
        "Three hops, comma separated, each host:port=<hex mix key>. Entry first, exit last. Omit this to pick "
        "three live hops from the directory",
};
constexpr Option<std::optional<std::string>> MESSAGE_TEXT{.name = "text", .help = "The message"};
constexpr Option<std::optional<Path>> MESSAGE_FILE{.name = "file", .help = "A file that holds the message"};
constexpr Option<uint64_t> INTERVAL_MS{
    .name = "interval-ms",
    .fallback = net::DEFAULT_MIX_INTERVAL_MS,
    .help = "Mean milliseconds between packets from this sender. Cover fills the gaps",
};
constexpr Option<uint32_t> MEAN_DELAY_MS{
    .name = "mean-delay-ms",
    .fallback = net::DEFAULT_MIX_HOLD_MS,
    .help = "Mean hold time at each hop, in milliseconds",
};

Result<void> mix_key(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    print_line(net::mix_public_key_hex(KOV_TRY(net::open_or_create_mix_key(call.data))));
    return {};
}

Result<void> mix_dir_show(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    print_line(json::to_pretty(KOV_TRY(net::load_mix_directory(call.data, unix_now()))));
    return {};
}

Result<void> mix_dir_publish(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const net::MixKeyRing ring = KOV_TRY(net::open_or_create_mix_key(call.data));
    const size_t hops = KOV_TRY(net::publish_mix_hop_ad(call.data, call[ADDR], ring, unix_now()));
    print_line("published {} hops={}", call[ADDR], hops);
    return {};
}

Result<void> mix_dir_pull(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const size_t hops = KOV_TRY(net::pull_mix_directory_from_peer(call[PEER], call.data));
    print_line("directory now {} hop(s)", hops);
    return {};
}

void print_counters(const net::MixHopCounters& counters) {
    print_line("mix: forwarded {} delivered {} cover dropped {} hop cover {} refused {}", counters.forwarded.load(),
               counters.delivered.load(), counters.cover_dropped.load(), counters.hop_cover.load(),
               counters.refused.load());
}

Result<void> mix_serve(const Invocation& call) {
    const std::string address = call[ADDR];
    const std::shared_ptr<node::ChainStore> store = KOV_TRY(open_node(call.data, call.net)).chain_store;
    KOV_TRY(require_app_lock_for_public(call.data, address));
    const net::MixKeyRing ring = KOV_TRY(net::open_or_create_mix_key(call.data));
    KOV_TRY(net::require_lasting_identity(net::link_context().identity));
    print_line("mix key {}", net::mix_public_key_hex(ring));

    KOV_TRY(net::check_mix_address(address));
    const auto on_exit = [store](const Bytes& message) { print_line(net::mix_exit_hop_deliver(*store, message)); };
    const auto hop = KOV_TRY(net::MixHopService::start(address, ring, {on_exit, call.data}));
    KOV_TRY(net::publish_mix_hop_ad(call.data, address, ring, unix_now()));
    print_line("mix hop on {}", hop->bound_address());

    for (;;) {
        std::this_thread::sleep_for(REPORT_INTERVAL);
        ignore_failure(net::publish_mix_hop_ad(call.data, address, ring, unix_now()));
        print_counters(hop->counters());
    }
}

Result<std::vector<net::MixHop>> choose_hops(const Invocation& call) {
    const std::optional<std::string> list = call[ROUTE];
    if (!list) {
        const net::MixRoute route = KOV_TRY(net::pick_mix_route(call.data, unix_now()));
        return std::vector(route.begin(), route.end());
    }
    std::vector<net::MixHop> hops;
    for (const std::string_view hop : split(*list, ',')) hops.push_back(KOV_TRY(net::parse_mix_hop(trim(hop))));
    return hops;
}

Result<Bytes> read_message(const Invocation& call) {
    const std::optional<std::string> text = call[MESSAGE_TEXT];
    const std::optional<Path> file = call[MESSAGE_FILE];
    if (text.has_value() == file.has_value()) return fail("give --text or --file");
    if (text) return to_bytes(bytes_of(*text));
    return prefixed(platform::read_file(*file), "{}", path_text(*file));
}

Result<void> mix_send(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const std::vector<net::MixHop> hops = KOV_TRY(choose_hops(call));
    const Bytes message = KOV_TRY(read_message(call));
    const net::MixRoute route = KOV_TRY(net::mix_route_of(hops));
    const std::vector<net::MixCell> cells = KOV_TRY(net::cut_mix_message(message));

    print_line("queued {} packet(s). Cover fills the gaps while it sends.", cells.size());
    KOV_TRY(net::send_mix_cells(route, cells, {call[INTERVAL_MS], call[MEAN_DELAY_MS]}));
    print_line("sent");
    return {};
}

}  // namespace

Command mix_key_command() {
    return {
        .name = "mix-key",
        .about = "Show this machine's mix public key. Operators publish it so senders can use this hop",
        .run = mix_key,
    };
}

Command mix_serve_command() {
    return {
        .name = "mix-serve",
        .about = "Run one hop of the mix. A message that ends here is handled by this node",
        .options = {ADDR},
        .run = mix_serve,
    };
}

Command mix_dir_command() {
    return {
        .name = "mix-dir",
        .about = "Show, publish, or pull mix hop ads. New machines add a row. They do not overwrite another key",
        .subcommands =
            {
                {.name = "show", .about = "Print live hops", .run = mix_dir_show},
                {.name = "publish",
                 .about = "Put this machine's mix key in the local directory",
                 .options = {ADDR},
                 .run = mix_dir_publish},
                {.name = "pull",
                 .about = "Copy hop ads from a peer already on the link",
                 .options = {PEER},
                 .run = mix_dir_pull},
            },
    };
}

Command mix_send_command() {
    return {
        .name = "mix-send",
        .about = "Send a message through three mix hops, with cover while it runs",
        .options = {ROUTE, MESSAGE_TEXT, MESSAGE_FILE, INTERVAL_MS, MEAN_DELAY_MS},
        .run = mix_send,
    };
}

}  // namespace kov::cli
