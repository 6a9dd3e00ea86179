#pragma once

#include "cli/command.h"

/// The top-level commands, in the order in which the help lists them. Each is declared beside its handlers.
namespace kov::cli {

Command init_command();
Command status_command();
Command net_public_command();
Command tick_day_command();
Command mode_command();
Command demo_command();
Command policy_command();
Command net_serve_command();
Command net_sync_command();
Command net_push_command();
Command hs_finalize_command();
Command prove_bench_command();
Command net_link_command();
Command mix_key_command();
Command mix_serve_command();
Command mix_dir_command();
Command mix_send_command();
Command net_hs_serve_command();
Command wallet_command();
Command sim_command();
Command miner_command();
Command app_lock_command();
Command vault_command();
Command media_fee_command();
Command caps_command();
Command sealer_command();
Command store_command();
Command contract_lab_command();

}  // namespace kov::cli
