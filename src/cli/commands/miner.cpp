#include "cli/commands/miner.h"

#include "cli/commands/commands.h"
#include "cli/output.h"

namespace kov::cli {

miner::Report console_report() {
    return {.progress = [](std::string_view line) { print_line(line); },
            .warning = [](std::string_view line) { print_error_line("warning: {}", line); }};
}

Command miner_command() {
    return {.name = "miner",
            .about = "Real miner: connect wallet, race for blocks, coins only from verified work",
            .subcommands = {
                miner_economy_command(),
                miner_sealer_command(),
                miner_new_wallet_command(),
                miner_connect_command(),
                miner_status_command(),
                miner_hooks_command(),
                miner_drain_command(),
                miner_join_command(),
                miner_run_command(),
                miner_race_command(),
            }};
}

}  // namespace kov::cli
