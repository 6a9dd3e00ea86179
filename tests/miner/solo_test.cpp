#include "base/hex.h"
#include "mining_test.h"
#include "platform/file.h"
#include "wallet/note.h"

namespace kov::miner {
namespace {

class Solo : public MiningTest {
protected:
    types::Block mine() { return must(mine_one_block(node, solo, report)).value().block->block(); }
};

TEST_F(Solo, ABlockWaitsForItsTimeAndIsCountedEverywhere) {
    solo.wallet.emplace(test::miner_wallet());
    const types::Block block = mine();
    EXPECT_EQ(clock.now(), test::GENESIS_TIME + 60);
    EXPECT_EQ(open().view.tip()->header().timestamp, clock.now());
    EXPECT_EQ(lines.back(), "payout_balance=1000000000 blocks_found=1 last_paid=500000000");

    const types::Tx& mint = block.transactions.at(0);
    const auto note = wallet::open_note_for_wallet(test::miner_wallet().material, mint.outputs.at(0)).value();
    EXPECT_EQ(text_of(note.memo), fmt::format("kov-mined work={} nonce={}", to_hex(mint.zk_proof), block.work_nonce));

    const types::MinerConfig counted = must(load_miner_config(data));
    EXPECT_EQ(counted, solo.config);
    EXPECT_EQ(
        std::tie(counted.total_rewarded, counted.last_block_height, counted.last_nonce, counted.last_work_hash_hex),
        std::tuple(REWARD, 2u, block.work_nonce, to_hex(mint.zk_proof)));
    EXPECT_EQ(must(load_economy(data)).mined_supply, REWARD);
    EXPECT_FALSE(platform::path_exists(data / "mine.lock"));
}

TEST_F(Solo, APaymentSentDuringTheSearchGoesIntoTheNextBlock) {
    when("FOUND", [&] { queue_spend_of(1); });
    EXPECT_EQ(mine().transactions.size(), 1u);
    EXPECT_EQ(mine().transactions.size(), 2u);
    EXPECT_EQ(open().mempool.size(), 0u);
}

/// Lets something happen while the miner waits for its block's time.
struct EventfulClock final : platform::Clock {
    EventfulClock(const Clock& clock, std::function<void()> action) : time(clock), event(std::move(action)) {}
    UnixTime now() const override { return time.now(); }
    void sleep(std::chrono::milliseconds) const override { event(); }

    const Clock& time;
    std::function<void()> event;
};

TEST_F(Solo, ALostHeightCostsNeitherASpendNorASignature) {
    queue_spend_of(1);
    const std::uint64_t signatures = node.authority.xmss_index();
    when("FOUND", [&] { seal_empty_block(); });
    EXPECT_FALSE(must(mine_one_block(node, solo, report)));

    const EventfulClock eventful(clock, [&] { seal_empty_block(); });
    node::NodeState waiting = must(node::open_node_in_folder(data, {.clock = &eventful}));
    EXPECT_FALSE(must(mine_one_block(waiting, solo, report)));

    EXPECT_EQ(open().authority.xmss_index(), signatures + 2);
    EXPECT_EQ(must(load_miner_config(data)).blocks_found, 0u);
    EXPECT_EQ(mine().transactions.size(), 2u);
}

TEST_F(Solo, ABlockThatFailsLeavesItsSpendsQueued) {
    queue_spend_of(1);
    solo.config.payout_address = test::address_of({});
    EXPECT_FALSE(mine_one_block(node, solo, report));
    EXPECT_EQ(count_lines("FOUND"), 1u);
    EXPECT_EQ(open().mempool.size(), 1u);
    EXPECT_FALSE(platform::path_exists(data / "mine.lock"));
}

TEST_F(Solo, AWalletThatDidNotOpenIsAWarning) {
    solo.wallet.emplace(fail("wrong passphrase"));
    EXPECT_EQ(mine().header.height, 2u);
    EXPECT_EQ(count_lines("warning: the block is stored"), 1u);
    EXPECT_EQ(count_lines("payout_balance"), 0u);
}

TEST_F(Solo, TheCountersDoNotBringBackAPayoutThatWasTakenAway) {
    when("FOUND", [&] { must(unlink_payout_wallet(data, "")); });
    mine();
    const types::MinerConfig stored = must(load_miner_config(data));
    EXPECT_EQ(std::tie(stored.connected, stored.payout_address, stored.blocks_found), std::tuple(false, "", 1u));
}

TEST_F(Solo, WorkForAnotherPayoutOrTooLittleOfItIsNotPaid) {
    const BlockJob job = must(begin_block_job(node));
    RaceWin win{{"", solo.config.payout_address}};
    const types::WorkInput input = job.work_input(miner_payout_id(win.entrant.payout));
    while ((win.hash = types::miner_work_hash_v5(input, win.nonce))[0] == 0) ++win.nonce;
    EXPECT_EQ(outcome(mine_block_core(node, job, win, nullptr, report)),
              "work does not meet difficulty (refusing payout)");
    win.entrant.payout = test::address_of({});
    EXPECT_EQ(outcome(mine_block_core(node, job, win, nullptr, report)), "work hash mismatch (refusing payout)");
}

}  // namespace
}  // namespace kov::miner
