#include "miner/hashrate_race.h"

#include "base/arithmetic.h"
#include "base/json/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "miner/economy.h"

namespace kov::miner {
namespace {

constexpr std::string_view HONESTY =
    "Stronger power (more search threads) wins more blocks. Consensus path remains BFT/proposer-class; issuance is "
    "verified local work into shielded notes.";

struct Tally {
    json::Object wins;
    json::Object paid;
    std::uint64_t blocks = 0;
};

void raise_by(json::Value& sum, std::uint64_t amount) {
    sum = saturating_add(sum.as_unsigned().value_or(0), amount);
}

std::uint32_t power_of(const PowerMap& powers, std::string_view slot) {
    const auto found = powers.find(slot);
    return found == powers.end() ? 1 : found->second;
}

Result<void> race_one_height(node::NodeState& node, std::span<Contestant> contestants, std::uint32_t least_bits,
                             Tally& tally, const Report& report) {
    const BlockJob job = KOV_TRY(begin_block_job(node));
    // Admission would refuse a win that meets less than the chain demands.
    const std::uint32_t bits = std::max(least_bits, job.next.work_bits);
    std::vector<RaceEntrant> entrants;
    for (const Contestant& contestant : contestants) entrants.push_back(contestant.entrant);

    report.progress(fmt::format("race height={} difficulty={} miners={}", job.next.height, bits, entrants.size()));
    const RaceWin win = KOV_TRY(run_mining_race(job.work_input(), bits, entrants, std::nullopt));
    KOV_TRY(check_win(job, win, bits));
    const std::string& slot = win.entrant.slot;
    report.progress(fmt::format("WINNER slot={} power={} nonce={} hashes={} ~ms={}", slot, win.entrant.power, win.nonce,
                                win.tries, win.elapsed.count()));

    const auto winner =
        std::ranges::find_if(contestants, [&](const Contestant& one) { return one.entrant.slot == slot; });
    if (const auto mined = KOV_TRY(mine_block_core(node, job, win, &winner->wallet, report))) {
        raise_by(tally.wins[slot], 1);
        raise_by(tally.paid[slot], mined->paid.miner);
        ++tally.blocks;
    }
    return {};
}

json::Object scan_balances(const node::ChainView& chain, std::span<Contestant> contestants, const Report& report) {
    json::Object balances;
    for (auto& [entrant, wallet] : contestants) {
        const wallet::Holdings holdings = wallet.holdings(chain).value_or(wallet::Holdings());
        report.progress(wallet::scan_report_line(entrant.slot, holdings));
        balances[entrant.slot] = holdings.balance;
    }
    return balances;
}

}  // namespace

PowerMap parse_power_pairs(std::string_view text) {
    PowerMap powers;
    for (const std::string_view pair : split(text, ',')) {
        const std::size_t sign = pair.find('=');
        if (sign == std::string_view::npos) continue;
        if (const auto power = parse_unsigned<std::uint32_t>(trim(pair.substr(sign + 1)))) {
            powers[std::string(trim(pair.substr(0, sign)))] = std::max<std::uint32_t>(*power, 1);
        }
    }
    return powers;
}

Contestant::Contestant(std::string_view slot, wallet::WalletKeys keys, const PowerMap& powers)
    : entrant{std::string(slot), keys.payment_address, power_of(powers, slot)}, wallet(std::move(keys)) {}

Result<json::Object> hashrate_race(node::NodeState& node, std::span<Contestant> contestants, std::uint64_t ticks,
                                   std::uint32_t difficulty_bits, const Report& report) {
    Tally tally;
    for (std::uint64_t tick = 0; tick < ticks; ++tick) {
        KOV_TRY(race_one_height(node, contestants, difficulty_bits, tally, report));
    }
    const json::Object balances = scan_balances(node.view, contestants, report);
    const types::Economy economy = KOV_TRY(load_economy(node.data_dir));
    return json::Object{
        {"balances", balances},
        {"blocks_raced", tally.blocks},
        {"economy", json::to_value(economy)},
        {"honesty", HONESTY},
        {"mode", "competitive_hashrate_race"},
        {"ok", true},
        {"paid", tally.paid},
        {"wins", tally.wins},
    };
}

}  // namespace kov::miner
