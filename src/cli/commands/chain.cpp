#include "base/hex.h"
#include "cli/commands/commands.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "net/link_context.h"
#include "node/node_files.h"
#include "node/status.h"
#include "platform/file.h"

namespace kov::cli {
namespace {

constexpr Option<uint64_t> DENOM{.name = "denom",
                                 .fallback = 100'000'000,
                                 .help = "The amount, in base units, that open pressure is measured against"};
constexpr Option<bool> ARMED{.name = "armed", .fallback = true, .help = "Changes nothing: Hodl is always armed"};

void print_status(const node::NodeState& node) {
    print_line(json::to_compact(node::node_status_json(node)));
}

Result<void> init(const Invocation& call) {
    KOV_TRY(platform::create_directories(call.data));
    net::init_pin_seeds(call.data);
    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(node::save_ledger_json(node));
    print_line("initialized {}", path_text(call.data));
    print_status(node);
    return {};
}

Result<void> status(const Invocation& call) {
    print_status(KOV_TRY(open_node(call.data, call.net)));
    return {};
}

Result<void> net_public(const Invocation& call) {
    const node::NodeState node = KOV_TRY(open_node(call.data, call.net));
    const node::ChainView& chain = node.view;
    const bool testnet = call.net == types::ChainNet::Testnet;
    print_line(json::to_compact(json::Object{
        {"amounts", "private. not listed."},
        {"genesis", chain.empty() ? "" : to_hex(chain.blocks().front()->id())},
        {"genesis_pin", to_hex(testnet ? node::TESTNET_GENESIS_PIN : types::BlockId{})},
        {"height", node.ledger.height},
        {"link_magic", net::link_magic(call.net)},
        {"net", call.net},
        {"root", to_hex(chain.note_tree().root())},
        {"spend", node::SPEND_SCHEME},
        {"texts", "sealed. bodies are not listed."},
        {"tip", chain.empty() ? "" : to_hex(chain.tip_id())},
        {"value", "none"},
    }));
    return {};
}

Result<void> change_policy(const Invocation& call,
                           const std::function<void(node::LedgerState&, const types::NoteRoot&)>& change) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(
        node::change_ledger(node, [&](node::LedgerState& ledger) { change(ledger, node.view.note_tree().root()); }));
    print_status(node);
    return {};
}

Result<void> tick_day(const Invocation& call) {
    return change_policy(call, node::advance_ledger_day);
}

Result<void> mode_baseline(const Invocation& call) {
    return change_policy(call, [](auto& ledger, const auto&) { node::reset_ledger_policy(ledger); });
}

Result<void> mode_open(const Invocation& call) {
    return change_policy(call, [&](auto& ledger, const auto&) { node::enter_open_mode(ledger, call[DENOM]); });
}

Result<void> mode_hodl(const Invocation& call) {
    return change_policy(call,
                         [&](auto& ledger, const auto& root) { node::enter_hodl_mode(ledger, root, call[ARMED]); });
}

Result<void> mode_recovery(const Invocation& call) {
    return change_policy(call, node::enter_recovery_mode);
}

Result<void> policy(const Invocation&) {
    using node::RAIL;
    print_line(json::to_compact(json::Object{
        {"combined_bps", RAIL.combined_bps},
        {"market_baseline_bps", RAIL.market_baseline_bps},
        {"market_hodl_armed_bps", RAIL.market_hodl_armed_bps},
        {"market_recovery_bps", RAIL.market_recovery_bps},
        {"open_pressure_bps", RAIL.open_pressure_bps},
        {"peer_bps", RAIL.peer_bps},
        {"profile", node::LedgerProfile::RailV1},
        {"rail_hash", to_hex(node::profile_policy_hash(node::LedgerProfile::RailV1))},
        {"spend", "hash proof"},
    }));
    return {};
}

}  // namespace

Command init_command() {
    return {.name = "init", .about = "Create the data folder and its keys. Start here", .run = init};
}

Command status_command() {
    return {.name = "status", .about = "Show this folder's chain and spending policy as JSON", .run = status};
}

Command net_public_command() {
    return {.name = "net-public",
            .about = "Height, tip, net, and genesis pin. No wallet amounts. No text bodies",
            .run = net_public};
}

Command tick_day_command() {
    return {.name = "tick-day",
            .about = "Move this folder's spending policy on by one day. The chain is not changed",
            .run = tick_day};
}

Command mode_command() {
    return {
        .name = "mode",
        .about = "Switch this folder's spending policy. The chain is not changed",
        .subcommands =
            {
                {.name = "baseline", .about = "Start afresh with the ordinary policy", .run = mode_baseline},
                {.name = "open",
                 .about = "Enter Open mode, which lasts one policy day",
                 .options = {DENOM},
                 .run = mode_open},
                {.name = "hodl",
                 .about = "Enter Hodl mode, which lasts 14 policy days",
                 .options = {ARMED},
                 .run = mode_hodl},
                {.name = "recovery", .about = "Enter Recovery mode, which lasts 14 policy days", .run = mode_recovery},
            },
    };
}

Command policy_command() {
    return {.name = "policy", .about = "Show the fixed figures of the spending policy as JSON", .run = policy};
}

}  // namespace kov::cli
