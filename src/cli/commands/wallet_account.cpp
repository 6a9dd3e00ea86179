#include "base/hex.h"
#include "base/json/value.h"
#include "cli/commands/wallet.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/config.h"
#include "wallet/account.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"

namespace kov::cli {
namespace {

constexpr Option<bool> NO_CONNECT{.name = "no-connect", .help = "Skip mesh.json registration (default: connect)"};
constexpr Option<SecretText> SEED{
    .name = "seed", .env = "KOV_WALLET_SEED", .help = "The 48 words, or the kovphrase1: line"};
constexpr Option<SecretText> NEW_PASS{.name = "new", .env = "KOV_WALLET_PASS_NEW", .help = "The new wallet password"};

constexpr std::string_view WORDS_NEED_PASSWORD =
    "the words do nothing without this wallet password. The same password is required on every computer.";

Result<void> list(const Invocation& call) {
    print_line(json::to_compact(json::Object{{"slots", wallet::list_wallet_slots(call.data)}}));
    return {};
}

Result<void> connect(const Invocation& call) {
    const auto keys = KOV_TRY(wallet::open_wallet(call.data, call.wallet, call[WALLET_PASS]));
    const auto registry = KOV_TRY(wallet::mesh_connect_wallet(call.data, call.wallet, keys));
    print_line("connected slot={} address_id={}", call.wallet, to_hex(keys.address_id));
    print_line(json::to_pretty(registry));
    return {};
}

Result<void> disconnect(const Invocation& call) {
    const auto registry = KOV_TRY(wallet::mesh_disconnect_wallet(call.data, call.wallet));
    print_line("disconnected slot={}", call.wallet);
    print_line(json::to_pretty(registry));
    return {};
}

Result<void> erase(const Invocation& call) {
    // Only the folder knows the slot's spelling.
    const std::string spelling = wallet::slot_spelling(call.data, call.wallet);
    KOV_TRY(wallet::delete_wallet(call.data, call.wallet));
    ignore_failure(miner::unlink_payout_wallet(call.data, spelling));
    print_line(json::to_compact(json::Object{{"deleted", call.wallet}, {"ok", true}}));
    return {};
}

Result<std::string> keystore_text(const Invocation& call) {
    return path_text(KOV_TRY(wallet::keystore_path(call.data, call.wallet)));
}

Result<void> connect_unless_declined(const Invocation& call, const wallet::WalletKeys& keys) {
    if (call[NO_CONNECT]) return {};
    const auto registry = KOV_TRY(wallet::mesh_connect_wallet(call.data, call.wallet, keys));
    print_line("connected slot={} mesh_count={}", call.wallet, registry.wallets.size());
    return {};
}

Result<void> create(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const auto [keys, backup] = KOV_TRY(wallet::create_wallet(call.data, call.wallet, call[WALLET_PASS]));
    print_line("wallet created slot={} at {}", call.wallet, KOV_TRY(keystore_text(call)));
    print_line("address_id={}", to_hex(keys.address_id));
    print_line("owner_tag={}", to_hex(keys.material.spend_owner));
    print_line("payment_address={}", keys.payment_address);
    print_backup_once(backup);
    print_line("note: write the words by hand on paper. Prefer airplane mode. No photos. No clipboard. No cloud.");
    print_line("note: {}", WORDS_NEED_PASSWORD);
    return connect_unless_declined(call, keys);
}

Result<void> address(const Invocation& call) {
    const auto keys = KOV_TRY(wallet::open_wallet(call.data, call.wallet, call[WALLET_PASS]));
    print_line(keys.payment_address);
    return {};
}

Result<void> back_up(const Invocation& call) {
    const auto backup = KOV_TRY(wallet::backup_wallet_phrase(call.data, call.wallet, call[WALLET_PASS]));
    print_secret_line("WRITE_DOWN_PHRASE=", backup.words);
    print_secret_line("", backup.text);
    print_line("warning: write by hand on paper. Prefer offline / airplane mode.");
    print_line("warning: do NOT photograph, screenshot, or copy-paste (clipboard sniffers / cloud OCR).");
    print_line("warning: {}", WORDS_NEED_PASSWORD);
    return {};
}

Result<void> restore(const Invocation& call) {
    KOV_TRY(ensure_node_folder(call.data));
    const auto keys = KOV_TRY(wallet::restore_wallet(call.data, call.wallet, call[SEED], call[WALLET_PASS]));
    print_line("wallet restored slot={} at {}", call.wallet, KOV_TRY(keystore_text(call)));
    print_line("address_id={}", to_hex(keys.address_id));
    print_line("payment_address={}", keys.payment_address);
    print_line(
        "note: this computer does not need the old PC. Sync the chain, then inbox and balance read only what these "
        "keys open. Send time is the block clock (UTC).");
    return connect_unless_declined(call, keys);
}

Result<void> change_password(const Invocation& call) {
    const auto backup =
        KOV_TRY(wallet::change_wallet_password(call.data, call.wallet, call[WALLET_PASS], call[NEW_PASS]));
    print_line("password changed");
    print_secret_line("WRITE_DOWN_PHRASE_ONCE=", backup.words);
    print_line("The old words still open with the old password. Write these words down and destroy the old paper.");
    return {};
}

}  // namespace

void print_backup_once(const wallet::WrittenBackup& backup) {
    print_secret_line("WRITE_DOWN_PHRASE_ONCE=", backup.words);
    print_secret_line("WRITE_DOWN_BACKUP_ONCE=", backup.text);
}

Command wallet_list_command() {
    return {.name = "list", .about = "List wallet slot names (no passphrase)", .run = list, .gates = Gates::None};
}

Command wallet_connect_command() {
    return {.name = "connect",
            .about = "Load wallet slot and register in mesh.json",
            .options = {WALLET_PASS},
            .run = connect};
}

Command wallet_disconnect_command() {
    return {.name = "disconnect",
            .about = "Remove slot from mesh.json (does not delete keystore)",
            .run = disconnect,
            .gates = Gates::None};
}

Command wallet_delete_command() {
    return {.name = "delete",
            .about = "Permanently delete this wallet slot (keystore + notes). Irreversible",
            .run = erase};
}

Command wallet_new_command() {
    return {.name = "new",
            .about = "Create new wallet (hybrid receive keys from master seed)",
            .options = {WALLET_PASS, NO_CONNECT},
            .run = create};
}

Command wallet_address_command() {
    return {.name = "address",
            .about = "Print payment address (full hybrid recv blob)",
            .options = {WALLET_PASS},
            .run = address};
}

Command wallet_backup_command() {
    return {.name = "backup",
            .about = "Print seed backup string once (keep offline; quantum-sensitive)",
            .options = {WALLET_PASS},
            .run = back_up};
}

Command wallet_restore_command() {
    return {.name = "restore",
            .about = "Restore on another computer. The words and the same wallet password are both required",
            .options = {SEED, WALLET_PASS, NO_CONNECT},
            .run = restore};
}

Command wallet_password_command() {
    return {.name = "password",
            .about = "Change the wallet password. The current password is required. The keys stay the same",
            .options = {WALLET_PASS, NEW_PASS},
            .run = change_password};
}

}  // namespace kov::cli
