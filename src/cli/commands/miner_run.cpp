#include "base/json/json.h"
#include "base/utf8.h"
#include "cli/commands/miner.h"
#include "cli/open_node.h"
#include "cli/output.h"
#include "miner/config.h"
#include "miner/economy.h"
#include "miner/hashrate_race.h"
#include "miner/solo.h"
#include "wallet/account.h"

namespace kov::cli {
namespace {

constexpr Option<std::uint64_t> RUN_BLOCKS{
    .name = "blocks", .fallback = 3, .help = "How many blocks to mine. 0 goes on until stopped"};
constexpr Option<std::uint32_t> RUN_POWER{
    .name = "power", .fallback = 1, .help = "Hash power (parallel searchers). Stronger PC → higher"};
constexpr Option<std::string> RACE_WALLETS{.name = "wallets", .help = "Comma-separated wallet slots"};
constexpr Option<std::uint64_t> RACE_BLOCKS{.name = "blocks", .fallback = 10, .help = "How many blocks to race for"};
constexpr Option<std::string> RACE_POWERS{
    .name = "power", .fallback = "", .help = "slot=power pairs, e.g. alice=4,bob=1"};

Result<miner::SoloMiner> prepare_solo_miner(const Invocation& call) {
    const types::MinerConfig found = KOV_TRY(miner::load_miner_config(call.data));
    KOV_TRY(miner::require_payout_address(found));
    const types::Economy economy = KOV_TRY(miner::load_economy(call.data));
    const std::optional<SecretText> password = call[OPTIONAL_WALLET_PASS];
    if (!password && !found.payout_wallet.empty()) return fail("--pass required when payout is a local wallet slot");

    miner::SoloMiner solo{.power = call[RUN_POWER]};
    solo.config = KOV_TRY(miner::change_miner_config(call.data, [&](types::MinerConfig& config) {
        config.difficulty_bits = call[OPTIONAL_DIFFICULTY].value_or(economy.difficulty_bits);
        config.reward_per_block = call[OPTIONAL_REWARD].value_or(economy.reward_per_block);
    }));
    const std::string& slot = solo.config.payout_wallet;
    if (password && !slot.empty()) solo.wallet.emplace(wallet::open_wallet(call.data, slot, *password));
    return solo;
}

Result<void> run(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    miner::SoloMiner solo = KOV_TRY(prepare_solo_miner(call));
    const miner::BlockGoal goal{call[RUN_BLOCKS]};
    print_line("miner run connected=true power={} payout={} reward={} difficulty={} blocks={}", solo.shown_power(),
               miner::payout_name(solo.config), solo.config.reward_per_block, solo.config.difficulty_bits, goal.text());

    const miner::Report report = console_report();
    std::uint64_t mined = 0;
    while (!goal.is_reached_by(mined)) {
        if (KOV_TRY(miner::mine_one_block(node, solo, report))) ++mined;
    }

    const types::Economy economy = KOV_TRY(miner::load_economy(call.data));
    print_line(json::to_compact(json::Object{
        {"connected", solo.config.connected},
        {"economy", json::to_value(economy)},
        {"mined_this_session", mined},
        {"miner", json::to_value(solo.config)},
        {"ok", true},
    }));
    return {};
}

Result<void> race(const Invocation& call) {
    node::NodeState node = KOV_TRY(open_node(call.data));
    const types::Economy economy = KOV_TRY(make_mine_only(call.data, call[OPTIONAL_REWARD], call[OPTIONAL_DIFFICULTY]));
    const miner::PowerMap powers = miner::parse_power_pairs(call[RACE_POWERS]);
    const std::string slots = call[RACE_WALLETS];

    std::vector<miner::Contestant> contestants;
    for (const std::string_view piece : split(slots, ',')) {
        const std::string_view slot = trim(piece);
        if (slot.empty()) continue;
        contestants.emplace_back(slot, KOV_TRY(miner::unlock_payout_address(call.data, slot, call[WALLET_PASS])),
                                 powers);
    }
    if (contestants.empty()) return fail("miner race needs --wallets a,b,c");
    return race_and_report(node, contestants, call[RACE_BLOCKS], economy.difficulty_bits);
}

}  // namespace

Result<void> race_and_report(node::NodeState& node, std::span<miner::Contestant> contestants, std::uint64_t ticks,
                             std::uint32_t difficulty_bits) {
    const json::Object report =
        KOV_TRY(miner::hashrate_race(node, contestants, ticks, difficulty_bits, console_report()));
    print_line(json::to_compact(report));
    return {};
}

Command miner_run_command() {
    return {.name = "run",
            .about = "Solo mine after connect (verified work → payout)",
            .options = {OPTIONAL_WALLET_PASS, RUN_BLOCKS, OPTIONAL_DIFFICULTY, OPTIONAL_REWARD, RUN_POWER},
            .run = run};
}

Command miner_race_command() {
    return {.name = "race",
            .about = "Race many wallets on shared chain. Stronger power wins more coins",
            .options = {WALLET_PASS, RACE_WALLETS, RACE_BLOCKS, OPTIONAL_DIFFICULTY, OPTIONAL_REWARD, RACE_POWERS},
            .run = race};
}

}  // namespace kov::cli
