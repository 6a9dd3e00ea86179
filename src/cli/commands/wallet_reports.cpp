#include <algorithm>

#include "base/arithmetic.h"
#include "base/hex.h"
#include "base/json/value.h"
#include "cli/commands/wallet.h"
#include "cli/output.h"
#include "node/consensus/verified.h"
#include "platform/notification.h"
#include "wallet/history.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"
#include "wallet/watch.h"

namespace kov::cli {
namespace {

constexpr Option<std::uint64_t> EVERY{.name = "every", .fallback = 2, .help = "Seconds between checks"};

constexpr std::uint64_t BASIS_POINTS_PER_PERCENT = 100;

Result<wallet::SyncedWallet> sync(const Invocation& call) {
    return wallet::wallet_sync_notes(call.data, call.wallet, call[WALLET_PASS], open_folder_node);
}

json::Object rails_report(const wallet::SyncedWallet& synced) {
    const node::LedgerPolicy& policy = synced.node.ledger.policy;
    const wallet::Holdings holdings = synced.scanner.holdings();
    const wallet::Rails rails = synced.rails();
    const std::uint64_t balance_send_max = saturating_sub(holdings.balance, 1);
    const std::uint64_t unlocked = std::min(balance_send_max, rails.left());
    return {
        {"balance_send_max", balance_send_max},
        {"combined_allow", rails.combined_allow},
        {"combined_bps", node::RAIL.combined_bps},
        {"combined_left", rails.combined_left()},
        {"combined_spent", rails.combined_spent},
        {"day_index", policy.day_index},
        {"envelope_bps", node::envelope_rate(policy.mode)},
        {"hodl_armed", policy.hodl_armed},
        {"largest_note", holdings.largest_note},
        {"locked", holdings.balance - unlocked},
        {"mode", policy.mode},
        {"note_send_max", saturating_sub(holdings.largest_note, 1)},
        {"peer_allow", rails.peer_allow},
        {"peer_bps", node::RAIL.peer_bps},
        {"peer_cap_pct", node::RAIL.peer_bps / BASIS_POINTS_PER_PERCENT},
        {"peer_left", rails.peer_left()},
        {"peer_spent", rails.peer_spent},
        {"sell_left", rails.left()},
        {"snapshot", rails.snapshot},
        {"unlocked", unlocked},
        {"unspent_notes", holdings.unspent_notes},
        {"usable_max", unlocked},
    };
}

Result<void> status(const Invocation& call) {
    const auto synced = KOV_TRY(sync(call));
    const Path keystore = KOV_TRY(wallet::keystore_path(call.data, call.wallet));
    const json::Object rails = rails_report(synced);
    json::Object report{
        {"address_id", to_hex(synced.keys.address_id)},
        {"balance", synced.scanner.holdings().balance},
        {"connected", wallet::is_wallet_connected(call.data, call.wallet).value_or(false)},
        {"hybrid", "x25519+mlkem768+hqc192"},
        {"keystore", path_text(keystore)},
        {"owner_tag", to_hex(synced.keys.material.spend_owner)},
        {"payment_address", synced.keys.payment_address},
        {"rails", rails},
        {"recv_prefix", types::ADDRESS_PREFIX},
        {"slot", call.wallet},
        {"spend", "KOS3"},
        {"tip_auth", "xmss"},
    };
    for (const char* repeated : {"envelope_bps", "hodl_armed", "locked", "mode", "unlocked"}) {
        report[repeated] = rails.at(repeated);
    }
    print_line(json::to_compact(report));
    return {};
}

Result<void> balance(const Invocation& call) {
    const auto synced = KOV_TRY(sync(call));
    const wallet::Holdings holdings = synced.scanner.holdings();
    json::Array invoices;
    for (const wallet::WalletNote& note : synced.scanner.notes()) {
        if (!note.spent && !note.invoice.empty()) invoices.emplace_back(note.invoice);
    }
    print_line(json::to_compact(json::Object{
        {"balance", holdings.balance},
        {"invoices", std::move(invoices)},
        {"slot", call.wallet},
        {"total_notes", synced.scanner.notes().size()},
        {"unspent_notes", holdings.unspent_notes},
    }));
    return {};
}

Result<void> scan(const Invocation& call) {
    const auto synced = KOV_TRY(sync(call));
    print_line(wallet::scan_report_line(call.wallet, synced.scanner.holdings()));
    return {};
}

Result<void> history(const Invocation& call) {
    const auto synced = KOV_TRY(sync(call));
    print_line(json::to_compact(wallet::wallet_history(synced.scanner.notes())));
    return {};
}

void announce(wallet::WatchEvent event) {
    switch (event) {
        case wallet::WatchEvent::ready: return print_line("watch ready");
        case wallet::WatchEvent::retry: return print_line("watch retry");
        case wallet::WatchEvent::arrived: platform::show_arrival_notice(); return print_line("\aarrived");
    }
}

Result<void> watch(const Invocation& call) {
    auto arrivals = KOV_TRY(wallet::ArrivalWatch::start(call.data, call.wallet, call[WALLET_PASS], open_folder_node));
    wallet::wallet_watch(arrivals, call[EVERY], platform::system_clock(), [](wallet::WatchEvent event) {
        announce(event);
        return true;
    });
    return {};
}

}  // namespace

Command wallet_status_command() {
    return {.name = "status", .about = "Show non-secret wallet status", .options = {WALLET_PASS}, .run = status};
}

Command wallet_balance_command() {
    return {.name = "balance", .about = "Show unspent note balance", .options = {WALLET_PASS}, .run = balance};
}

Command wallet_scan_command() {
    return {.name = "scan",
            .about = "Scan chain outputs for notes decryptable by this wallet",
            .options = {WALLET_PASS},
            .run = scan};
}

Command wallet_history_command() {
    return {.name = "history",
            .about = "Notes this key can open, read from the chain. Nothing is written",
            .options = {WALLET_PASS},
            .run = history};
}

Command wallet_watch_command() {
    return {.name = "watch",
            .about = "Beep when a note or a line arrives. The beep does not say what arrived",
            .options = {WALLET_PASS, EVERY},
            .run = watch};
}

}  // namespace kov::cli
