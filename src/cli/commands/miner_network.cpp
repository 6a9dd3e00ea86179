#include "base/json/json.h"
#include "cli/commands/miner.h"
#include "cli/commands/wallet.h"
#include "cli/crash_report.h"
#include "cli/exit_status.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/config.h"
#include "miner/drain.h"
#include "miner/economy.h"
#include "miner/hooks.h"
#include "miner/join.h"
#include "miner/pulse.h"
#include "net/link_pins.h"
#include "platform/process.h"
#include "wallet/account.h"

namespace kov::cli {
namespace {

constexpr Option<std::string> PEER{.name = "peer", .help = "Seed node, for example 203.0.113.10:9944"};
constexpr Option<std::uint64_t> BLOCKS{
    .name = "blocks", .fallback = 0, .help = "How many blocks to mine. 0 goes on until stopped"};
constexpr Option<std::uint32_t> POWER{.name = "power", .fallback = 1, .help = "How many threads search for work"};

Result<void> hooks(const Invocation& call) {
    // Not through open_node(), which would refuse damaged link files that the report only has to count as none.
    print_line(json::to_compact(KOV_TRY(miner::miner_hooks(call.data, call.net))));
    return {};
}

Result<void> drain(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const miner::Report report = console_report();
    miner::TextCourier courier(call[PEER], report);
    if (!KOV_TRY(miner::miner_drain(node, courier, report))) return fail("text queue is still waiting");
    print_line("text queue is clear");
    return {};
}

Result<void> create_wallet_if_missing(const Invocation& call) {
    if (KOV_TRY(slot_exists(call.data, call.wallet))) return {};
    const wallet::CreatedWallet created = KOV_TRY(wallet::create_wallet(call.data, call.wallet, call[WALLET_PASS]));
    print_line("wallet created slot={}", call.wallet);
    print_line("payment_address={}", created.keys.payment_address);
    print_backup_once(created.backup);
    // The loop may never end, so a backup that reached no one cannot wait for main to notice.
    return output_status();
}

/// Whoever restarts the miner after a failure can tell by the status that trying again is of no use.
Result<wallet::WalletKeys> unlock_or_exit(const Invocation& call) {
    auto keys = miner::unlock_payout_address(call.data, call.wallet, call[WALLET_PASS]);
    if (keys || !keys.error().message().contains("wrong passphrase")) return keys;
    print_error_line("wallet password was not accepted");
    platform::exit_process(static_cast<int>(ExitStatus::Usage));
}

Result<void> join(const Invocation& call) {
    net::init_pin_seeds(call.data);
    node::NodeState node = KOV_TRY(open_node(call.data));
    KOV_TRY(create_wallet_if_missing(call));
    install_crash_hook(call.data);
    miner::set_pulse_state(call.data, "starting");
    const std::jthread pulse = KOV_TRY(miner::start_pulse_thread(call.data));

    wallet::WalletKeys keys = KOV_TRY(unlock_or_exit(call));
    const types::Economy economy = KOV_TRY(miner::load_economy(call.data));
    miner::SoloMiner solo{.power = call[POWER]};
    solo.config = KOV_TRY(miner::change_miner_config(call.data, [&](types::MinerConfig& config) {
        miner::connect_payout(config, call.data, call.wallet, keys.payment_address);
        config.reward_per_block = economy.reward_per_block;
        config.difficulty_bits = economy.difficulty_bits;
    }));
    solo.wallet.emplace(std::move(keys));

    miner::miner_join_loop(std::move(node), std::move(solo), {call[PEER], {call[BLOCKS]}, open_folder_node},
                           console_report());
    return {};
}

}  // namespace

Command miner_hooks_command() {
    return {.name = "hooks",
            .about = "Counts for this machine: miner, stampers, pins, mix. Not a public user census",
            .run = hooks,
            .gates = Gates::PasswordIfGiven};
}

Command miner_drain_command() {
    return {
        .name = "drain", .about = "Seal queued texts and push them. Does not mine", .options = {PEER}, .run = drain};
}

Command miner_join_command() {
    return {.name = "join",
            .about = "Sync from a peer, mine the next block, push it back. Repeats",
            .options = {WALLET_PASS, PEER, BLOCKS, POWER},
            .run = join};
}

}  // namespace kov::cli
