#include <thread>

#include "node/folder_test.h"
#include "node/node_files.h"
#include "node/status.h"
#include "node/store/schedule_files.h"
#include "node/text_bodies.h"

namespace kov::node {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using types::Block;

class Receiving : public FolderTest {
protected:
    void receive(const Block& block) { must(store.receive_block(block)); }
    types::BlockId stored_tip() { return store.blocks_from_height(store.tip_height(), 1).at(0)->id(); }

    test::BlockMaker& peer = fresh_peer();
    NodeState node = open();
    ChainStore& store = *node.chain_store;
};

TEST_F(Receiving, BlocksInAnyOrderAndTwiceMakeTheChain) {
    const std::vector blocks{peer.mine(), peer.add(peer_block(peer)), peer.mine(), peer.mine()};
    for (const std::size_t index : {0, 3, 2, 0}) receive(blocks[index]);
    EXPECT_EQ(store.tip_height(), 1u);
    receive(blocks[1]);
    EXPECT_EQ(stored_tip(), peer.chain.tip_id());
    EXPECT_EQ(store.blocks_from_height(0, 3).size(), 3u);
    EXPECT_THAT(store.blocks_from_height(5, 3), IsEmpty());
    EXPECT_EQ(open().view.tip_id(), peer.chain.tip_id());
}

TEST_F(Receiving, ARefusedBlockChangesNothing) {
    receive(peer.mine());
    const auto before = test::files_of(data);
    const auto offer = [&](const std::function<void(Block&)>& spoil) {
        Block block = with_texts(peer_block(peer), {test::sample_text(1)});
        spoil(block);
        return outcome(store.receive_block(peer.seal(std::move(block))));
    };
    const auto off_tip = [](Block& block) { block.header.height = 7; };
    EXPECT_EQ(offer([](Block& b) { b.header.day_index = 1; }), "day does not match the chain clock");
    EXPECT_EQ(offer([](Block& b) { b.header.height = 0; }), "height 0 is reserved");
    EXPECT_EQ(offer([&](Block& b) { off_tip(b), b.header.timestamp = clock.now() + 121; }),
              "block time is outside the chain clock");
    EXPECT_EQ(offer([&](Block& b) { off_tip(b), b.text_root[0] ^= 1; }), "text root does not match the entries");
    EXPECT_EQ(offer([&](Block& b) { off_tip(b), b.texts[0].enc.ciphertext.push_back(0); }),
              "body does not match the sealed entry");
    EXPECT_EQ(offer(off_tip), "ok");

    Block forged = peer.seal(peer_block(peer));
    off_tip(forged);
    EXPECT_THAT(outcome(store.receive_block(forged)), testing::StartsWith("seal refused: "));
    EXPECT_EQ(outcome(store.apply_block_on_tip(share_block(forged))), "gap: chain is at 1 so the next height is 2");
    EXPECT_EQ(test::files_of(data), before);
}

TEST_F(Receiving, AfterAForkSwitchTheStateIsThatOfAFreshReplay) {
    const types::SealedText stranded = test::sample_text(1), on_both = test::sample_text(2);
    receive(peer.mine());
    receive(peer.mine(60, {test::spend_reward(peer.chain, peer.next(), 1)}));
    receive(peer.add(with_texts(peer_block(peer), {stranded, on_both})));
    must(change_ledger(node, [](LedgerState& ledger) { enter_open_mode(ledger, 1); }));
    NodeState elsewhere = open();
    const types::BlockId old_tip = stored_tip();

    peer.chain.rewind(1);
    receive(peer.mine(61));
    receive(peer.add(with_texts(peer_block(peer), {on_both, test::sample_text(3)})));
    EXPECT_EQ(stored_tip(), old_tip) << "equal work must not switch";
    EXPECT_FALSE(holds_body(test::sample_text(3)));
    receive(peer.mine());
    EXPECT_EQ(test::file_text(data / "reorg.json"), R"({"fork_height":1,"abandoned":2,"work_gain":"262144"})");

    const test::TempFolder replayed;
    test::write_chain(replayed.path(), peer.chain.blocks());
    const NodeState fresh = must(open_node_in_folder(replayed.path()));
    for (NodeState* follower : {&node, &elsewhere}) {
        must(refresh_node(*follower));
        EXPECT_EQ(node_status_json(*follower), node_status_json(fresh));
        EXPECT_THAT(follower->pending_texts, ElementsAre(stranded));
        EXPECT_THAT(collect_chain_texts_with_bodies(*follower), ElementsAre(on_both, test::sample_text(3)));
    }
    EXPECT_EQ(test::file_text(data / "ledger.json"), test::file_text(replayed / "ledger.json"));
    EXPECT_FALSE(platform::path_exists(data / "reorg.json"));
}

TEST_F(Receiving, AHeavierBranchWithABadBlockIsRefused) {
    receive(peer.mine());
    receive(peer.mine());
    const types::BlockId tip = stored_tip();
    peer.chain.rewind(1);
    receive(peer.mine(61));
    Block greedy = peer.mine();
    greedy.coinbase[0].value += 1;
    EXPECT_EQ(outcome(store.receive_block(peer.seal(greedy))), "mint amount is not the schedule");
    EXPECT_EQ(open().view.tip_id(), tip);
    receive(peer.chain.tip()->block());
    EXPECT_EQ(stored_tip(), peer.chain.tip_id());
}

TEST_F(Receiving, ASoundSideBlockIsNotBlamedForWhatAStrangerHangsOnIt) {
    receive(peer.mine());
    receive(peer.mine());
    peer.chain.rewind(1);
    const Block sound = peer.mine(61);
    receive(test::sealer(1).sealed(peer.mine())->block());
    EXPECT_EQ(outcome(store.receive_block(sound)), "ok");
    receive(peer.chain.tip()->block());
    EXPECT_EQ(stored_tip(), peer.chain.tip_id());
}

TEST_F(Receiving, ASpoiledCopyInThePoolDoesNotKeepOutTheBranchOfTheSoundOne) {
    receive(peer.mine());
    receive(peer.mine());
    peer.chain.rewind(1);
    const std::vector branch{peer.add(with_texts(peer_block(peer), {test::sample_text(1)})), peer.mine(), peer.mine()};
    Block spoiled = branch[0];
    spoiled.texts.assign(1, {});
    spoiled.texts[0].fee_base = 1;
    ASSERT_EQ(types::block_id_hash(spoiled), types::block_id_hash(branch[0]));

    receive(spoiled);
    EXPECT_EQ(outcome(store.receive_blocks(branch)), "media fee is missing from this mined block");
    EXPECT_EQ(outcome(store.receive_blocks(branch)), "ok");
    EXPECT_EQ(stored_tip(), peer.chain.tip_id());
}

TEST_F(Receiving, StoresThatRaceOnOneFolderAllEndWithTheWholeChain) {
    std::vector<Block> blocks;
    while (blocks.size() < 24) blocks.push_back(peer.add(peer_block(peer)));
    ChainStore second(data, node.net, clock), third(data, node.net, clock);
    std::vector<std::jthread> threads;
    for (ChainStore* each : {&store, &store, &second, &third}) {
        threads.emplace_back([&blocks, each] {
            for (const Block& block : blocks) {
                EXPECT_EQ(outcome(each->receive_block(block)), "ok");
                EXPECT_GE(each->tip_height(), block.header.height);
            }
        });
    }
    threads.clear();
    EXPECT_EQ(open().view.tip_id(), peer.chain.tip_id());
}

TEST_F(Receiving, AStoredBlockThatBreaksARuleKeepsTheFolderShutAndUnchanged) {
    peer.mine();
    Block unsound = peer_block(peer);
    unsound.header.state_root = {};
    test::write_chain(data, std::vector{peer.chain.blocks()[0], share_block(peer.seal(unsound))});
    const auto before = test::files_of(data);
    EXPECT_EQ(outcome(try_open()), "consensus: text block cannot move the note root");
    EXPECT_EQ(store.load_error(), "text block cannot move the note root");
    EXPECT_EQ(outcome(store.receive_block(peer.mine())), "text block cannot move the note root");
    EXPECT_EQ(test::files_of(data), before);
}

TEST_F(Receiving, CutCapsBindNewBlocksButNotStoredOnes) {
    receive(peer.add(with_texts(peer_block(peer), {test::sample_text(1), test::sample_text(2)})));
    types::TrafficSchedule cut;
    cut.live.text_batch = 1;
    must(save_traffic_schedule(data, cut));
    EXPECT_EQ(open().view.height(), 1u);
    EXPECT_EQ(outcome(store.receive_block(
                  peer.add(with_texts(peer_block(peer), {test::sample_text(3), test::sample_text(4)})))),
              "too many texts in this block");
}

TEST_F(Receiving, ABlockIsNotJudgedByCapsThatCameAfterItOrHaveBeenRaisedSince) {
    std::uint8_t number = 0;
    const auto offer_two_texts = [&] {
        const Block block =
            with_texts(peer_block(peer), {test::sample_text(number + 1), test::sample_text(number + 2)});
        number += 2;
        return outcome(store.receive_block(peer.add(block)));
    };
    types::TrafficSchedule schedule;
    schedule.live.text_batch = 1;
    schedule.last_activate_at = 1;
    must(save_traffic_schedule(data, schedule));
    EXPECT_EQ(offer_two_texts(), "ok");

    schedule.pending = {.live = {}, .activate_at = 2};
    must(save_traffic_schedule(data, schedule));
    EXPECT_EQ(offer_two_texts(), "too many texts in this block");
    peer.chain.rewind(1);
    receive(peer.add(peer_block(peer)));
    EXPECT_EQ(offer_two_texts(), "ok");
}

TEST_F(Receiving, OnlyThePacksAndBodiesThatTheChainWantsAreKept) {
    const types::SealedText carried = test::sample_text(1), packed = test::sample_text(2);
    const types::SealedText ended = text_ending_at(3, peer.origin), stray = test::sample_text(4);
    const std::vector pack{sealed_text_without_body(packed), sealed_text_without_body(ended)};
    const types::Digest root = types::text_root_v2(pack);
    must(store.store_text_pack(root, pack));
    EXPECT_FALSE(store.text_pack(root));

    Block block = with_texts(peer_block(peer), {sealed_text_without_body(carried)});
    block.text_packs = {block.text_root, root};
    block.text_root = types::text_forest_root(block.text_packs);
    block = peer.add(block);
    // No digest covers these two, so a relay could set them.
    block.texts[0].sent_at = block.texts[0].keep_secs = 1;
    receive(block);
    EXPECT_THAT(store.missing_text_pack_roots(), ElementsAre(root));
    EXPECT_EQ(store.text_pack(block.text_packs[0]), std::vector{sealed_text_without_body(carried)});
    must(store.store_text_pack(root, pack));
    EXPECT_THAT(store.missing_text_pack_roots(), IsEmpty());
    EXPECT_THAT(store.kept_text_ids(), ElementsAre(carried.bind, packed.bind));

    types::SealedText wrong = packed;
    wrong.enc.ciphertext.push_back(0);
    EXPECT_EQ(outcome(store.store_texts({wrong})), "body does not match the sealed entry");
    EXPECT_EQ(must(store.store_texts({stray, ended, packed, carried, packed})), 2u);
    EXPECT_THAT(store.kept_text_ids(), IsEmpty());
    EXPECT_THAT(store.texts_for_binds(std::vector{packed.bind, stray.bind, carried.bind}),
                ElementsAre(packed, carried));
    EXPECT_THAT(collect_chain_texts_with_bodies(open()), ElementsAre(carried, packed));
}

}  // namespace
}  // namespace kov::node
