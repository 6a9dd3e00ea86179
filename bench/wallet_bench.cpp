#include "base/parallel.h"
#include "harness.h"
#include "mined_folder.h"
#include "support/chain_maker.h"
#include "support/paper_chain.h"
#include "support/results.h"
#include "wallet/watch.h"
#include "yardsticks.h"

namespace kov::bench {
namespace {

using test::must;

constexpr std::uint64_t SHORT_CHAIN = 100;
constexpr std::uint64_t DAY_CHAIN = 1440;
constexpr std::size_t FOREIGN_SPENDS = 512;

const Probe OPEN("open", [](const std::vector<std::string>& arguments) {
    return seconds_once([&] { DoNotOptimize(must(node::open_node_in_folder(path_from_text(arguments.at(0))))); });
});

void send(const MinedFolder& folder) {
    const double seconds = median_of([&] {
        std::filesystem::remove(folder.data() / "mempool.json");
        return folder.run("miner", {"send", "--to", folder.other().payment_address, "--value", "1000000"});
    });
    std::filesystem::remove(folder.data() / "mempool.json");
    report_at_most("wallet send on 100 blocks, against Argon2id", seconds, one_argon2(), 5);
}

void balance(const MinedFolder& folder) {
    const double opening = median_of([&] { return seconds_of_probe("open", {path_text(folder.data())}); });
    const double seconds = median_of([&] { return folder.run("other", {"balance"}); });
    report_at_most("wallet balance on 1,440 blocks, against opening + 1.5 Argon2id", seconds,
                   opening + 1.5 * one_argon2(), 1);
}

void scan_foreign_spends() {
    const auto payer = wallet::throwaway_wallet_keys();
    const auto bystander = wallet::throwaway_wallet_keys();
    test::PaperChain chain;
    for (std::size_t i = 0; i < FOREIGN_SPENDS; ++i) {
        const auto mined = test::note_for(payer, 3);
        chain.add({mined},
                  {test::paper_spend(payer, mined, test::note_for(payer, 1).output, test::note_for(payer, 2).output)});
    }
    const auto per_spend = [&](std::size_t threads) {
        const WorkerLimit limit(threads);
        const Action scan = [&] { DoNotOptimize(wallet::NoteScanner().update(bystander, chain.blocks)); };
        return seconds_per_call(scan, SAMPLES) / FOREIGN_SPENDS;
    };
    const double one_thread = per_spend(1);
    report_at_most("scan another's spend, one thread, against X25519", one_thread, sodium_x25519(), 10);
    report_faster_by("scan another's spend, 8 threads, against one", per_spend(8), one_thread, 5);
}

/// The wallet that mined the chain watches it, so what it already holds grows with the chain too.
double poll_with_one_new_block(const MinedFolder& folder) {
    const auto open_node = [](const Path& data) { return node::open_node_in_folder(data); };
    auto watch = must(wallet::ArrivalWatch::start(folder.data(), "miner", PASSWORD, open_node));
    node::NodeState miner = must(open_node(folder.data()));
    return median_of([&] {
        test::mine_block(miner);
        return seconds_once([&] { ensure(must(watch.poll()), "the poll missed the block"); });
    });
}

}  // namespace

void run_group() {
    scan_foreign_spends();
    const MinedFolder short_chain(SHORT_CHAIN);
    send(short_chain);
    const MinedFolder day_chain(DAY_CHAIN);
    balance(day_chain);
    report_at_most("watch poll with one new block, 1,440 blocks against 100", poll_with_one_new_block(day_chain),
                   poll_with_one_new_block(short_chain), 2);
}

}  // namespace kov::bench
