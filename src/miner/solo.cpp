#include "miner/solo.h"

#include "base/arithmetic.h"
#include "base/hex.h"
#include "miner/config.h"
#include "miner/economy.h"
#include "node/governance/auto_sense.h"
#include "wallet/mesh.h"

namespace kov::miner {
namespace {

/// By the name alone, a running miner would go on paying a deleted wallet once a new one was made in its slot.
Result<void> require_connected_wallet(const Path& data, const types::MinerConfig& config) {
    const std::string& slot = config.payout_wallet;
    if (slot.empty() || KOV_TRY(wallet::is_wallet_connected(data, slot, config.payout_address))) return {};
    return fail("wallet '{}' is not connected to the network. Connect it first. Disconnected wallets earn nothing.",
                slot);
}

void count_block(types::MinerConfig& config, const node::NextBlock& next, const RaceWin& win, std::uint64_t paid) {
    config.difficulty_bits = next.work_bits;
    config.blocks_found = saturating_add(config.blocks_found, 1);
    config.total_rewarded = saturating_add(config.total_rewarded, paid);
    config.total_hashes = saturating_add(config.total_hashes, win.tries);
    config.last_block_height = next.height;
    config.last_work_hash_hex = to_hex(win.hash);
    config.last_nonce = win.nonce;
}

/// `counters`, with the payout of `payee`.
types::MinerConfig with_payout_of(const types::MinerConfig& payee, types::MinerConfig counters) {
    counters.connected = payee.connected;
    counters.payout_wallet = payee.payout_wallet;
    counters.payout_address = payee.payout_address;
    return counters;
}

Result<void> change_counters(const Path& data, SoloMiner& miner,
                             const std::function<void(types::MinerConfig&)>& change) {
    miner.config = with_payout_of(miner.config, KOV_TRY(change_miner_config(data, change)));
    return {};
}

void report_balance(const node::ChainView& chain, SoloMiner& miner, std::uint64_t paid, const Report& report) {
    if (!miner.wallet) return;
    if (const auto holdings = miner.wallet->holdings(chain)) {
        report.progress(fmt::format("payout_balance={} blocks_found={} last_paid={}", holdings->balance,
                                    miner.config.blocks_found, paid));
    }
}

}  // namespace

Result<std::optional<MinedBlock>> mine_one_block(node::NodeState& node, SoloMiner& miner, const Report& report) {
    KOV_TRY(require_payout_address(miner.config));
    KOV_TRY(require_connected_wallet(node.data_dir, miner.config));
    const BlockJob job = KOV_TRY(begin_block_job(node));
    const std::uint32_t bits = job.next.work_bits;
    const RaceEntrant entrant{miner.config.payout_wallet, miner.config.payout_address, miner.shown_power()};

    report.progress(fmt::format("mining height={} difficulty_bits={} power={} payout={}", job.next.height, bits,
                                entrant.power, payout_name(miner.config)));
    const RaceWin win = KOV_TRY(run_mining_race(job.work_input(), bits, {&entrant, 1}, node.data_dir));
    KOV_TRY(check_win(job, win, bits));
    report.progress(fmt::format("FOUND nonce={} hashes={} power={} elapsed_ms={} work={}", win.nonce, win.tries,
                                entrant.power, win.elapsed.count(), to_hex(win.hash)));

    auto mined = KOV_TRY(mine_block_core(node, job, win, miner.wallet ? &*miner.wallet : nullptr, report));
    if (!mined) return std::nullopt;
    KOV_TRY(change_counters(node.data_dir, miner, [&](types::MinerConfig& config) {
        count_block(config, job.next, win, mined->paid.miner);
    }));
    ignore_failure(node::auto_sense_traffic_caps(node.governor(), {node.mempool.size(), node.pending_texts.size()}));
    report_balance(node.view, miner, mined->paid.miner, report);
    return mined;
}

Result<void> uncount_block(const Path& data, SoloMiner& miner, const types::MinerConfig& before,
                           const node::MintSplit& paid) {
    KOV_TRY(change_economy(data, [&](types::Economy& economy) {
        economy.mined_supply = saturating_sub(economy.mined_supply, paid.miner + paid.host);
    }));
    return change_counters(data, miner, [&](types::MinerConfig& config) { config = with_payout_of(config, before); });
}

}  // namespace kov::miner
