#include "miner/join.h"

#include "miner/drain.h"
#include "mining_test.h"
#include "node/text_batch.h"
#include "node/text_queue.h"
#include "platform/whole_file.h"
#include "support/loopback.h"
#include "wallet/text/seal.h"

namespace kov::miner {
namespace {

wallet::OutgoingText some_message() {
    const wallet::TextMessage message{.return_address = test::miner_wallet().payment_address, .text = "hello"};
    return must(wallet::seal_text(message, test::miner_address(), 86'400));
}

types::SealedText some_text() {
    return some_message().text;
}

/// The seed has the folder's first block, and refuses all later ones for as long as its clock is turned back.
class Join : public MiningTest {
protected:
    Join() {
        must(seed.receive_block(node.view.tip()->block()));
        must(platform::write_file_atomic(data / "disk-room.txt", "1000000000"));
        // The process's pins outlive a test, and this listener may have the port of an earlier test's seed.
        must(net::link_context().pins.save(address, seed_context.identity.id));
    }

    void join(std::uint64_t blocks) {
        miner_join_loop(
            open(), solo,
            {address, {blocks}, [&](const Path& path) { return node::open_node_in_folder(path, {.clock = &clock}); }},
            report);
        EXPECT_EQ(seed.blocks_from_height(seed.tip_height(), 1).at(0)->id(), open().view.tip_id());
    }

    void seal_text_block(const types::SealedText& text) {
        must(node::queue_pending_text(node, text, clock.now()));
        must(node::stamp_pending_texts(node, wallet::make_decoy_text));
    }

    /// Blocks mined on the seed's tip that this folder never keeps. Its own blocks after that tip stay where they are.
    void outmine(int count) {
        const std::uint64_t common = seed.tip_height();
        const auto retract_to_common = [&] {
            must(node::resync_from_store(node));
            const std::vector tail(node.view.blocks().begin() + std::ptrdiff_t(common), node.view.blocks().end());
            for (auto block = tail.rbegin(); block != tail.rend(); ++block) {
                must(node.chain_store->retract_tip((*block)->id()));
            }
            must(node::resync_from_store(node));
            return tail;
        };
        const auto own = retract_to_common();
        for (int mined = 0; mined < count; ++mined) test::mine_block(node);
        for (const node::SharedBlock& rival : retract_to_common()) must(seed.receive_block(rival->block()));
        for (const node::SharedBlock& block : own) must(node.chain_store->apply_block_on_tip(block));
    }

    const test::TempFolder seed_folder;
    test::FakeClock seed_clock{test::FAR_FUTURE};
    node::ChainStore seed{seed_folder.path(), types::ChainNet::Lab, seed_clock};
    const net::LinkContext seed_context{};
    const test::Loopback listener{net::PeerService{.store = seed, .context = seed_context}};
    const std::string address = listener.address();
};

TEST_F(Join, OnlyFreshlyMinedBlocksCountAndAKickRestartsTheCycle) {
    seal_empty_block();
    when("mining height=3", [&] { must(platform::write_file_atomic(data / "kick", "")); });
    when("kick: search stopped", [] {});
    when("kick: checking the chain", [] {});
    join(2);
    EXPECT_EQ(seed.tip_height(), 4u);
    EXPECT_EQ(count_lines("local chain is ahead"), 1u);
    EXPECT_EQ(count_lines("pushed height"), 3u);
}

TEST_F(Join, ARefusedBlockIsTakenBackWithItsSpendsAndCounters) {
    queue_spend_of(1);
    UnixTime refused_at = 0;
    when("FOUND", [&] { seed_clock.set(0); });
    when("seed did not take the block", [&] {
        EXPECT_TRUE(lines.back().ends_with("). Restoring the synced chain."));
        EXPECT_EQ(open().view.height(), 1u);
        EXPECT_EQ(must(load_miner_config(data)), solo.config);
        seed_clock.set(test::FAR_FUTURE);
        refused_at = clock.now();
    });
    when("synced", [&] { EXPECT_EQ(clock.now(), refused_at + 3); });
    join(1);
    EXPECT_EQ(seed.blocks_from_height(2, 1).at(0)->block().transactions.size(), 2u);
    EXPECT_EQ(must(load_economy(data)).mined_supply, REWARD);
}

TEST_F(Join, ARefusalErasesNoBlockButTheOneJustMined) {
    when("mined ", [&] {
        seal_empty_block();
        seed_clock.set(0);
    });
    when("seed did not take the block", [] {});
    when("seed did not take the local blocks (seed refused height 2: ", [&] {
        EXPECT_EQ(open().view.height(), 3u);
        seed_clock.set(test::FAR_FUTURE);
    });
    join(1);
    EXPECT_EQ(seed.tip_height(), 4u);
}

TEST_F(Join, ALostLinkTakesNothingBack) {
    net::LinkPins& pins = net::link_context().pins;
    when("FOUND", [&] { must(pins.save(address, filled_with<net::LinkId>(1))); });
    when("seed did not take the block", [] {});
    when("not mining: sync failed: ", [&] { must(pins.save(address, seed_context.identity.id)); });
    when("pushed height 2", [] {});
    join(1);
    EXPECT_EQ(seed.tip_height(), 3u);
}

TEST_F(Join, AFolderThatNoLongerOpensIsRestored) {
    queue_spend_of(1);
    when("mined ", [&] {
        for (const char* name : {"blocks.json", "blocks.json.bak"}) must(platform::write_file_atomic(data / name, "["));
    });
    when("chain check failed after mining", [] {});
    join(1);
    EXPECT_EQ(seed.blocks_from_height(2, 1).at(0)->block().transactions.size(), 2u);
    EXPECT_EQ(must(load_miner_config(data)).blocks_found, 1u);
}

TEST_F(Join, ATieWithTheSeedIsDecidedByMiningNotByPushingAgain) {
    seal_empty_block();
    const node::SharedBlock rival = open().view.blocks().back();
    must(seed.receive_block(rival->block()));
    must(node.chain_store->retract_tip(rival->id()));
    clock.advance(100);
    seal_empty_block();
    seal_empty_block();
    join(1);
    EXPECT_EQ(count_lines("local chain is ahead"), 1u);
}

TEST_F(Join, ADrainStopsAtTheFirstBatchThatIsNotTakenAndTheLoopMakesItGood) {
    TextCourier to_nobody("127.0.0.1:1", report);
    TextCourier courier(address, report);
    EXPECT_TRUE(must(miner_drain(node, to_nobody, report)));
    const types::SealedText first = some_text();
    const types::SealedText second = some_text();
    must(node::queue_pending_text(node, first, clock.now()));
    seed_clock.set(0);
    EXPECT_FALSE(must(miner_drain(node, courier, report)));
    EXPECT_EQ(lines.at(0), "text batch height=2 texts=1 still_queued=0");
    EXPECT_EQ(count_lines("text batch sealed but the seed did not take it yet: "), 1u);

    seed_clock.set(clock.now() + 600);
    must(node::queue_pending_text(node, second, clock.now()));
    when("pushed height 2", [] {});
    when("text batch pushed height=3", [] {});
    join(1);
    EXPECT_EQ(seed.texts_for_binds(std::array{first.bind, second.bind}).size(), 2u);
}

TEST_F(Join, TextsThatMissedTheSeedAreSentAgain) {
    // A miner that was killed between a block and its texts.
    const types::SealedText stranded = some_text();
    seal_text_block(stranded);
    must(seed.receive_block(node.view.tip()->block()));

    const types::SealedText cut_off = some_text();
    must(node::queue_pending_text(node, cut_off, clock.now()));
    net::LinkPins& pins = net::link_context().pins;
    when("text batch pushed", [&] { must(pins.save(address, filled_with<net::LinkId>(1))); });
    when("the block is on the seed, the sealed texts will follow: ",
         [&] { must(pins.save(address, seed_context.identity.id)); });
    join(1);
    EXPECT_EQ(seed.texts_for_binds(std::array{stranded.bind, cut_off.bind}).size(), 2u);
}

TEST_F(Join, WhatAReplacedBranchCarriedGoesOutAgain) {
    const wallet::OutgoingText regretted = some_message();
    seal_text_block(regretted.text);
    must(seed.receive_block(node.view.tip()->block()));

    queue_spend_of(1);
    must(mine_one_block(node, solo, report));
    const types::Tx spend = node.view.tip()->block().transactions.at(1);
    const types::SealedText text = some_text();
    seal_text_block(text);
    const types::TextDrop drop{regretted.text.bind, regretted.drop_token};
    must(node::append_drop_block(node, {drop}));
    outmine(2);

    join(1);
    EXPECT_EQ(seed.blocks_from_height(seed.tip_height(), 1).at(0)->block().transactions.at(1), spend);
    EXPECT_EQ(seed.texts_for_binds({&text.bind, 1}).size(), 1u);
    EXPECT_EQ(seed.blocks_from_height(5, 1).at(0)->block().drops, std::vector{drop});
}

TEST_F(Join, ATextThatKeepsLosingIsGivenUpAndMiningGoesOn) {
    must(node::queue_pending_text(node, some_text(), clock.now()));
    for (int loss = 0; loss < 4; ++loss) {
        when("text batch height=", [&] {
            outmine(1);
            seed_clock.set(0);
        });
        when("text queue is still waiting", [&] { seed_clock.set(test::FAR_FUTURE); });
    }
    when("warning: the texts or deletions of height 5 keep losing", [] {});
    join(1);
}

}  // namespace
}  // namespace kov::miner
