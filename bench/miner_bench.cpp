#include "harness.h"
#include "miner/nonce_search.h"
#include "miner/solo.h"
#include "support/chain_maker.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using test::must;

constexpr std::uint64_t SHORT_CHAIN = 100;
constexpr std::uint64_t DAY_CHAIN = 1440;
constexpr int SAMPLES = 15;

double seconds_per_work_hash() {
    const miner::NonceSearch search({}, types::MAX_WORK_BITS);
    std::uint64_t nonce = 0;
    return seconds_per_call([&] { DoNotOptimize(search.step(nonce += search.NONCES_PER_STEP)); }) /
           search.NONCES_PER_STEP;
}

struct BlockCosts {
    double rescan = 0;
    double whole = 0;
};

/// The wallet has mined the whole chain, so what it already holds grows with the chain too.
BlockCosts costs_on_chain_of(std::uint64_t blocks) {
    const test::TempFolder folder;
    test::make_chain(folder.path(), {.blocks = blocks});
    node::NodeState node = must(node::open_node_in_folder(folder.path()));
    miner::PayoutWallet wallet(test::miner_wallet());
    must(wallet.holdings(node.view));
    miner::SoloMiner solo;
    miner::connect_payout(solo.config, folder.path(), "", test::miner_wallet().payment_address);
    const miner::Report silence{[](std::string_view) {}, [](std::string_view) {}};

    std::vector<double> rescans;
    std::vector<double> wholes;
    for (int sample = 0; sample < SAMPLES; ++sample) {
        wholes.push_back(seconds_once([&] { must(miner::mine_one_block(node, solo, silence)); }));
        rescans.push_back(seconds_once([&] { DoNotOptimize(must(wallet.holdings(node.view))); }));
    }
    std::ranges::sort(rescans);
    std::ranges::sort(wholes);
    return {rescans[SAMPLES / 2], wholes[SAMPLES / 2]};
}

}  // namespace

void run_group() {
    for (const platform::Isa isa : platform::supported_isas()) {
        if (isa == platform::Isa::baseline) continue;
        const platform::ScopedIsa scoped(isa);
        report_faster_by(fmt::format("work hash, one thread, {}, against a BLAKE2s block", isa_name(isa)),
                         seconds_per_work_hash(), openssl_blake2s_block(), isa == platform::Isa::avx512 ? 6 : 2.5);
    }
    const BlockCosts early = costs_on_chain_of(SHORT_CHAIN);
    const BlockCosts late = costs_on_chain_of(DAY_CHAIN);
    report_at_most("miner's rescan with one new block, 1,440 blocks against 100", late.rescan, early.rescan, 2);
    report("mining and storing a block, 1,440 blocks against 100", late.whole, early.whole);
}

}  // namespace kov::bench
