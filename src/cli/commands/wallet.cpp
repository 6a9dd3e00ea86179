#include "cli/commands/wallet.h"

#include "cli/commands/commands.h"
#include "cli/open_node.h"

namespace kov::cli {

Result<node::NodeState> open_folder_node(const Path& data) {
    return open_node(data);
}

Command wallet_command() {
    return {
        .name = "wallet",
        .about = "Local PQ-first wallet (create / connect / faucet / send / scan / …)",
        .subcommands =
            {
                wallet_list_command(),     wallet_connect_command(), wallet_disconnect_command(),
                wallet_delete_command(),   wallet_new_command(),     wallet_address_command(),
                wallet_status_command(),   wallet_backup_command(),  wallet_restore_command(),
                wallet_password_command(), wallet_faucet_command(),  wallet_balance_command(),
                wallet_scan_command(),     wallet_history_command(), wallet_send_command(),
                wallet_text_command(),     wallet_keep_command(),    wallet_inbox_command(),
                wallet_watch_command(),    wallet_clear_command(),   wallet_burn_command(),
            },
    };
}

}  // namespace kov::cli
