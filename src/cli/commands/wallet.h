#pragma once

#include <string_view>

#include "cli/command.h"
#include "wallet/payment.h"
#include "wallet/phrase.h"

/// The members of the `wallet` family, and the lines of theirs that other families print as well.
namespace kov::cli {

Command wallet_list_command();
Command wallet_connect_command();
Command wallet_disconnect_command();
Command wallet_delete_command();
Command wallet_new_command();
Command wallet_address_command();
Command wallet_backup_command();
Command wallet_restore_command();
Command wallet_password_command();

Command wallet_status_command();
Command wallet_balance_command();
Command wallet_scan_command();
Command wallet_history_command();
Command wallet_watch_command();

Command wallet_faucet_command();
Command wallet_send_command();
Command wallet_burn_command();

Command wallet_text_command();
Command wallet_keep_command();
Command wallet_inbox_command();
Command wallet_clear_command();

/// The wallet::NodeOpener of every command.
Result<node::NodeState> open_folder_node(const Path& data);

/// The two lines that show a new wallet's backup.
void print_backup_once(const wallet::WrittenBackup& backup);

/// wallet::wallet_send_chunked(), and the lines of `wallet send`.
Result<void> send_and_report(wallet::SyncedWallet& payer, std::string_view slot, std::string_view to,
                             std::uint64_t amount, const wallet::Invoice& invoice);

}  // namespace kov::cli
