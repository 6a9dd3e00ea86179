#include "node/local_commit.h"

#include <thread>

#include "node/folder_test.h"
#include "node/governance/sealer_offers.h"
#include "node/node_files.h"
#include "node/spend_queue.h"
#include "node/store/schedule_files.h"
#include "types/keep.h"

namespace kov::node {
namespace {

using test::mine_block;
using test::spend_reward;
using testing::ElementsAre;
using testing::IsEmpty;
using types::Tx;

Result<void> leave_empty(types::Block&) {
    return {};
}

const std::string CHAIN_CHANGED = "consensus: " + std::string(CHAIN_CHANGED_TEXT);

class Committing : public FolderTest {
protected:
    MinedWork work_for(const NextBlock& next) {
        return test::find_work(node.view, next, node.authority, test::miner_address(),
                               must(select_mine_spends(node, next)));
    }

    NodeState node = open();
};

TEST_F(Committing, BlockTimesKeepToTheWindowAndTheChainCrossesADay) {
    const UnixTime origin = mine_block(node)->header().timestamp;
    EXPECT_EQ(must(try_commit_next_block(node, leave_empty))->header().timestamp, origin + 60);
    EXPECT_EQ(clock.now(), origin + 60);

    test::BlockMaker maker{origin, must(Authority::open(data, node.view)), node.view};
    while (maker.next(600).day_index == 0) maker.add(empty_block(maker.next(600), node.net));
    clock.advance(7 * types::DAY_SECS);
    for (const SharedBlock& block : maker.chain.blocks()) must(node.chain_store->apply_block_on_tip(block));
    const Tx of_the_old_day = spend_reward(maker.chain, maker.next(60), 1);
    EXPECT_EQ(outcome(submit_tx_to_mempool(node, of_the_old_day)), "spam rejected: spend proof refused");

    must(submit_tx_to_mempool(node, spend_reward(node.view, next_block(node), 1)));
    const SharedBlock block = mine_block(node);
    EXPECT_EQ(block->header().timestamp, origin + types::DAY_SECS + 60);
    EXPECT_EQ(block->block().transactions.size(), 2u);
    EXPECT_EQ(open().ledger.policy.day_index, 1);
}

TEST_F(Committing, TheLedgersOwnModeAndDayNeitherEnterABlockNorGetLost) {
    NodeState elsewhere = open();
    must(change_ledger(elsewhere, [](LedgerState& ledger) {
        enter_hodl_mode(ledger, {}, true);
        advance_ledger_day(ledger, {});
    }));
    EXPECT_EQ(mine_block(node)->header().mode, types::Mode::Baseline);
    EXPECT_EQ(mine_block(elsewhere)->header().day_index, 0);
    const LedgerState ledger = open().ledger;
    EXPECT_EQ(ledger.policy.mode, types::Mode::Hodl);
    EXPECT_EQ(ledger.notes.size(), 2u);
    EXPECT_EQ(ledger.policy.snapshots.at(test::miner_wallet().material.spend_owner), 1'000'000'000u);
}

TEST_F(Committing, SpendsWaitThroughOtherBlocksAndLeaveOnlyWithTheirOwn) {
    mine_block(node);
    mine_block(node);
    NodeState wallet = open();
    const Tx first = spend_reward(node.view, next_block(node), 1),
             second = spend_reward(node.view, next_block(node), 2);
    Tx forged = second;
    forged.zk_proof[100] ^= 1;
    EXPECT_EQ(outcome(submit_txs_to_mempool(node, {first, forged})), "spam rejected: spend proof refused");
    must(submit_tx_to_mempool(node, first));
    EXPECT_EQ(outcome(submit_tx_to_mempool(wallet, first)), "duplicate tx");

    const NextBlock next = next_block(node);
    const MinedWork work = work_for(next);
    EXPECT_THAT(must(load_mine_spends(node)), ElementsAre(first));
    must(submit_tx_to_mempool(wallet, second));
    MinedWork cheat = work;
    cheat.work_nonce += 1;
    EXPECT_EQ(outcome(commit_mined_block(node, next, cheat)), "consensus: work hash does not match the mint");
    EXPECT_EQ(open().mempool.size(), 2u);
    EXPECT_EQ(node.ledger.notes.size(), 2u);

    const SharedBlock block = must(commit_mined_block(node, next, work));
    EXPECT_EQ(block->header().nullifier_root, types::compute_nullifier_root(std::vector{first.inputs[0].nullifier}));
    EXPECT_EQ(test::file_text(data / "mempool.json"), json::to_compact(std::vector{second}));
    EXPECT_THAT(must(load_mine_spends(node)), IsEmpty());

    const SharedBlock later = mine_block(node);
    EXPECT_EQ(later->block().transactions.back(), second);
    EXPECT_FALSE(must(roll_back_tip(node, block->id())));
    EXPECT_TRUE(must(roll_back_tip(node, later->id())));
    must(refresh_node(wallet));
    EXPECT_EQ(wallet.view.tip_id(), block->id());
    EXPECT_EQ(node.ledger.notes.size(), 3u);
    EXPECT_THAT(select_block_spends(wallet, next_block(wallet)), ElementsAre(second));
}

TEST_F(Committing, NoSignatureIsSpentOnABlockThatCannotBeStored) {
    const NextBlock next = next_block(node);
    const MinedWork work = work_for(next);
    must(open().chain_store->receive_block(fresh_peer().mine()));
    EXPECT_EQ(outcome(commit_mined_block(node, next, work)), CHAIN_CHANGED);
    EXPECT_EQ(outcome(try_commit_next_block(node, leave_empty)), "consensus: seal is not from a live sealer");
    EXPECT_EQ(open().authority.xmss_index(), 0u);
}

TEST_F(Committing, ABlockIsRefusedForItsOwnFaultsWhileAnotherProcessSeals) {
    const AuthorityLock held = must(open().authority.lock());
    types::Block unlocked_note = empty_block(next_block(node), node.net);
    unlocked_note.transactions.emplace_back().outputs.emplace_back();
    types::Block unknown_drop = empty_block(next_block(node), node.net);
    unknown_drop.drops = {test::sample_drop(9)};
    EXPECT_EQ(outcome(stamp_and_commit_block(node, unlocked_note)),
              "consensus: note is not sealed with all three locks");
    EXPECT_EQ(outcome(stamp_and_commit_block(node, unknown_drop)), "text rejected: unknown text");
}

TEST_F(Committing, AQueuedJoinSurvivesARefusalAndRidesOnTheNextBlock) {
    const types::SealerAdd join = test::sealer(1).offer();
    must(
        change_pending_sealers(node, [&](auto& joins) { return queue_sealer_join(joins, join, node.view.sealers()); }));
    EXPECT_THAT(mine_block(node)->block().sealer_adds, IsEmpty()) << "a first block may add only its own sealer";

    const auto spoil = [](types::Block& block) { return block.header.state_root = {}, Result<void>{}; };
    EXPECT_EQ(outcome(try_commit_next_block(node, spoil)), "consensus: text block cannot move the note root");
    EXPECT_THAT(open().pending_sealers, ElementsAre(join));
    EXPECT_THAT(mine_block(node)->block().sealer_adds, ElementsAre(join));
    EXPECT_EQ(test::file_text(data / "pending-sealers.json"), "[]");
}

TEST_F(Committing, ThePickLeavesRoomForTheLargestMintAndSeal) {
    mine_block(node);
    const NextBlock next = next_block(node);
    // The pick trusts the proofs in the pool. These are small, so that it fills its room closely.
    for (std::uint8_t number = 1; number <= 100; ++number) {
        Tx spend;
        spend.mode = next.mode;
        spend.anchor = next.note_root;
        spend.seal = filled_with(number);
        spend.inputs = {{filled_with<types::Nullifier>(number)}};
        spend.zk_proof.assign(20'000, 0xff);
        for (const int offset : {0, 100}) {
            types::Output& output = spend.outputs.emplace_back();
            output.cm = filled_with<types::NoteCommitment>(static_cast<std::uint8_t>(number + offset));
            output.enc.ciphertext = {'K', 'O', '3', 0};
        }
        must(node.mempool.insert(spend));
    }
    types::TrafficSchedule roomy;
    roomy.live.spend_txs = 100;
    must(save_traffic_schedule(data, roomy));

    types::Block block = must(build_mined_block(node.view, next, node.net, work_for(next)));
    std::vector<types::Output>& minted = block.transactions.front().outputs;
    minted.push_back(minted.front());
    block.coinbase.push_back(block.coinbase.front());
    const std::size_t size = test::sealer(1).sealed_with_slh(block)->json_size();
    EXPECT_LE(size, 7'500'000u);
    EXPECT_GT(size, 6'500'000u);
}

TEST_F(Committing, AJoinThatWouldOverfillABlockWaitsForTheNext) {
    mine_block(node);
    const types::SealerAdd join = test::sealer(1).offer();
    must(
        change_pending_sealers(node, [&](auto& joins) { return queue_sealer_join(joins, join, node.view.sealers()); }));
    const auto crowd = [&](types::Block& block) {
        types::SealedText text = test::sample_text(1);
        // A byte of 255 takes four characters.
        text.enc.ciphertext.resize((7'500'000 - json::compact_size(join)) / 4, 255);
        types::stamp_sealed_text(text);
        block = with_texts(block, {text});
        return Result<void>{};
    };
    EXPECT_THAT(must(try_commit_next_block(node, crowd))->block().sealer_adds, IsEmpty());
    EXPECT_THAT(mine_block(node)->block().sealer_adds, ElementsAre(join));
}

TEST_F(Committing, NodesThatRaceToSealLoseNoBlockAndShareNoIndex) {
    constexpr std::size_t BLOCKS_EACH = 5;
    std::vector<std::jthread> threads;
    for (int count = 0; count < 3; ++count) {
        threads.emplace_back([&] {
            NodeState own = open();
            for (std::size_t made = 0; made < BLOCKS_EACH;)
                made += must(try_commit_next_block(own, leave_empty)) ? 1 : 0;
        });
    }
    threads.clear();
    must(resync_from_store(node));
    std::set<std::uint64_t> indices;
    for (const SharedBlock& block : node.view.blocks()) indices.insert(block->signer().value().xmss_index.value());
    EXPECT_EQ(node.view.height(), 3 * BLOCKS_EACH);
    EXPECT_EQ(indices.size(), 3 * BLOCKS_EACH);
}

TEST_F(Committing, OpeningCorrectsALedgerThatIsBehindOrAhead) {
    mine_block(node);
    const std::string behind = test::file_text(data / "ledger.json");
    const SharedBlock second = mine_block(node);
    const std::string ahead = test::file_text(data / "ledger.json");

    must(platform::write_file_atomic(data / "ledger.json", behind));
    EXPECT_EQ(open().ledger.height, 2u);
    EXPECT_TRUE(must(load_ledger_json(data))->matches(node.view));

    must(roll_back_tip(node, second->id()));
    must(platform::write_file_atomic(data / "ledger.json", ahead));
    open();
    EXPECT_EQ(test::file_text(data / "ledger.json"), behind);
}

}  // namespace
}  // namespace kov::node
