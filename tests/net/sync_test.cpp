#include "net/sync.h"

#include <gmock/gmock.h>

#include <future>
#include <set>

#include "base/hex.h"
#include "net/block_sync.h"
#include "net/peer_test.h"
#include "net/push.h"
#include "node/consensus/fork_choice.h"
#include "platform/whole_file.h"

namespace kov::net {
namespace {

using testing::ElementsAre;

class Sync : public PeerTest {
protected:
    Result<SyncOutcome> sync(const std::string& from, uint64_t first = 0) {
        return sync_chain_from_seed(from, first, local.store, local.context);
    }

    std::vector<uint64_t> push(const node::ChainView& chain) {
        std::vector<uint64_t> heights;
        const auto pushed = must(push_missing_blocks_to_seed(
            address, chain.blocks(), [&](uint64_t height) { heights.push_back(height); }, local.context));
        EXPECT_EQ(pushed.size(), heights.size());
        return heights;
    }
};

msg::Blocks batch_of(const node::ChainView& chain, const msg::GetBlocks& request) {
    msg::Blocks batch;
    for (const node::SharedBlock& block : chain.blocks()) {
        if (block->height() >= request.from_height && batch.blocks.size() < request.limit) {
            batch.blocks.push_back(block->block());
        }
    }
    return batch;
}

/// A seed that claims `height` and knows no request but the one for blocks.
ScriptedPeer block_seed(uint64_t height, std::function<std::optional<PeerMsg>(const msg::GetBlocks&)> answer) {
    return {msg::Hello{height}, [=](const PeerMsg& request) {
                const auto* wanted = std::get_if<msg::GetBlocks>(&request);
                return wanted ? answer(*wanted) : std::nullopt;
            }};
}

TEST_F(Sync, AsksForFourBlocksAtATimeAndThenComparesTips) {
    local.take(first_blocks(main_chain(), 5));
    std::vector<std::pair<uint64_t, uint64_t>> requests;
    const ScriptedPeer peer = block_seed(15, [&](const msg::GetBlocks& request) {
        requests.emplace_back(request.from_height, request.limit);
        return batch_of(main_chain(), request);
    });
    EXPECT_EQ(must(sync(peer.address())), (SyncOutcome{10, 15, 15}));
    EXPECT_THAT(requests, ElementsAre(std::pair(6, 4), std::pair(10, 4), std::pair(14, 4), std::pair(15, 1)));
    EXPECT_EQ(node::ChainStore(local.folder.path(), types::ChainNet::Lab, local.clock).tip_height(), 15U);
}

TEST_F(Sync, AnEmptyChainThatStartsTooHighWalksBackToTheFirstBlock) {
    EXPECT_EQ(must(sync(address)), SyncOutcome{});
    seed.take(main_chain());
    EXPECT_EQ(must(sync(address, 9)), (SyncOutcome{4, 15, 15}));
    EXPECT_EQ(must(sync(address, 9)), (SyncOutcome{0, 15, 15}));
}

TEST_F(Sync, EndsOnTheHeavierBranchWhicheverIsLonger) {
    const node::ChainView trunk = first_blocks(main_chain(), 3);
    const node::ChainView light = with_empty(with_mined(trunk, 1, 2), 5);
    const node::ChainView heavy = with_mined(trunk, 2, 3);
    const std::pair<node::ChainView, node::ChainView> ours_and_theirs[] = {
        {light, with_empty(heavy, 9)}, {light, with_empty(heavy, 4)}, {light, heavy}, {heavy, light}};
    for (const auto& [ours, theirs] : ours_and_theirs) {
        TestNode us;
        TestNode them;
        us.take(ours);
        them.take(theirs);
        const test::Loopback peer(PeerService{.store = them.store, .context = them.context});
        const node::ChainView& winner = ours.tip_id() == light.tip_id() ? theirs : ours;
        EXPECT_EQ(must(sync_chain_from_seed(peer.address(), 0, us.store, us.context)).local_tip, winner.height());
        EXPECT_EQ(us.tip_id(), winner.tip_id());
    }
}

TEST_F(Sync, KeepsWhatCameBeforeASeedWentWrong) {
    types::Block forged = main_chain().blocks()[6]->block();
    forged.header.timestamp += 1;
    const std::pair<std::optional<PeerMsg>, std::string> second_answers[] = {
        {msg::Blocks{}, "io: seed tip is 15 but no blocks arrived after height 4"},
        {msg::Cover{}, "io: seed did not send blocks"},
        {std::nullopt, "io: link: io: failed to fill whole buffer"},
        {batch_of(main_chain(), {6, 4}), "io: seed height does not match the blocks it sent"},
        {msg::Blocks{{main_chain().blocks()[4]->block(), forged}}, "io: seed height does not match the blocks it sent"},
    };
    for (const auto& [second, failure] : second_answers) {
        TestNode node;
        const ScriptedPeer peer = block_seed(15, [&](const msg::GetBlocks& request) {
            return request.from_height == 0 ? batch_of(main_chain(), request) : second;
        });
        EXPECT_EQ(outcome(sync_chain_from_seed(peer.address(), 0, node.store, node.context)), failure);
        EXPECT_EQ(node.store.tip_height(), 4U);
    }

    const ScriptedPeer forger = block_seed(15, [&](const msg::GetBlocks& request) {
        msg::Blocks batch = batch_of(main_chain(), request);
        if (request.from_height == 5) batch.blocks[2] = forged;
        return batch;
    });
    const std::string failure = outcome(sync(forger.address()));
    EXPECT_EQ(local.store.tip_height(), 6U);
    EXPECT_EQ(failure, "io: " + outcome(local.store.receive_block(forged)));
}

TEST_F(Sync, BlocksTooLargeToShareAMessageTravelApart) {
    node::ChainView chain = first_blocks(main_chain(), 1);
    for (int i = 0; i < 2; ++i) {
        types::Block block = test::next_text_block(chain);
        test::settle(block, chain.context());
        block = test::sealer(1).sealed(block)->block();
        append(block.authority_seal, Bytes(1'500'000, ' '));
        must(chain.append(node::share_block(block), {}, test::FAR_FUTURE));
    }
    seed.take(chain);
    PeerConnection peer = connect();
    EXPECT_EQ(must(ask_peer<msg::Blocks>(peer.link, msg::GetBlocks{1, 4}, "")).blocks.size(), 2U);
    EXPECT_EQ(must(sync(address)), (SyncOutcome{3, 3, 3}));
}

TEST_F(Sync, ALinkThatHasLainIdleIsReplacedBeforeTheNextRequest) {
    const test::Loopback answers_once([&](platform::TcpStream socket, const std::stop_token& stop) {
        LinkSession link = must(accept_link(std::move(socket), seed.context, {}, stop));
        must(send_peer_msg(link, msg::Hello{15}));
        const auto request = recv_answer<msg::GetBlocks>(link, "");
        if (request) must(send_peer_msg(link, batch_of(main_chain(), *request)));
    });
    const auto dial = [&] { return connect_peer(answers_once.address(), 60s, local.context); };
    EXPECT_EQ(must(sync_blocks(dial, 0, local.store, 0ms)), (SyncOutcome{15, 15, 15}));
}

TEST_F(Sync, HeedsAKickBetweenBatches) {
    const ScriptedPeer peer = block_seed(15, [&](const msg::GetBlocks& request) {
        if (request.from_height == 5) must(platform::write_file_atomic(local.folder / "kick", ""));
        return batch_of(main_chain(), request);
    });
    EXPECT_EQ(outcome(sync(peer.address())), "io: kick: sync stopped so it can start again");
    EXPECT_EQ(local.store.tip_height(), 8U);
}

TEST_F(Sync, LeavesABranchThatNeverEnds) {
    local.take(first_blocks(main_chain(), 2));
    uint64_t highest = 0;
    const ScriptedPeer peer = block_seed(UINT64_MAX, [&](const msg::GetBlocks& request) {
        types::Block orphan = test::next_text_block({});
        orphan.header.height = request.from_height;
        highest = std::max(highest, request.from_height);
        orphan.header.parent_hash = filled_with<types::BlockId>(9);
        return msg::Blocks{{test::sealer(2).sealed(orphan)->block()}};
    });
    EXPECT_EQ(must(sync(peer.address())).local_tip, 2U);
    EXPECT_EQ(highest, 3 + node::SIDE_BLOCK_POOL_CAP);
}

TEST_F(Sync, NothingThatAPeerSaysReachesTheTerminalRaw) {
    const types::Block& block = main_chain().tip()->block();
    const auto push_to = [&](PeerMsg greeting, std::optional<PeerMsg> answer) {
        const ScriptedPeer peer(std::move(greeting), [&](const PeerMsg&) { return answer; });
        LinkContext context;
        return push_block_to_seed(peer.address(), block, context).error();
    };
    const PushError refused = push_to(msg::Hello{}, msg::Status{false, "\x1b[2Jno\n"});
    EXPECT_EQ(refused.message(), "io: \uFFFD[2Jno\uFFFD");
    EXPECT_EQ(refused.refused_height(), 15U);

    EXPECT_EQ(push_to(msg::Hello{}, std::nullopt).refused_height(), std::nullopt);
    EXPECT_EQ(push_to(msg::Hello{}, msg::Cover{}).message(), "io: seed did not accept the block");
    EXPECT_EQ(push_to(msg::Cover{}, std::nullopt).message(), "io: seed did not say its height");
    EXPECT_EQ(push_to(msg::Hello{0, types::ChainNet::Testnet}, std::nullopt).message(),
              "io: peer net does not match this node");

    test::LinkPair link = test::linked_pair();
    must(send_peer_json(link.caller, R"(["\u001b[2J"])"));
    EXPECT_TRUE(outcome(recv_peer_msg(link.answerer)).starts_with("json: unknown variant `\uFFFD[2J`"));
}

TEST_F(Sync, APushStartsAtTheCommonBlock) {
    EXPECT_THAT(push(first_blocks(main_chain(), 3)), ElementsAre(1, 2, 3));
    EXPECT_THAT(push(first_blocks(main_chain(), 2)), ElementsAre());
    EXPECT_EQ(outcome(push_missing_blocks_to_seed(address, main_chain().blocks().subspan(4), {}, local.context)),
              "io: gap: peer is at 3 so the next height is 4, local has 5");
    seed.take(main_chain(), 4);

    const node::ChainView heavier = with_empty(with_mined(first_blocks(main_chain(), 4), 1), 5);
    EXPECT_THAT(push(heavier), ElementsAre(5, 6, 7, 8, 9, 10));
    EXPECT_EQ(seed.tip_id(), heavier.tip_id());
    EXPECT_THAT(push(heavier), ElementsAre());
}

types::SealedText text_of_size(uint8_t number, size_t bytes) {
    types::SealedText text = test::sample_text(number);
    text.enc.ciphertext.assign(bytes, 200);
    types::stamp_sealed_text(text);
    return text;
}

/// One block with four texts, and a pack with a fifth. As JSON no two of the large ones fit a message together, and
/// the first does not fit alone.
class TextTravel : public Sync {
protected:
    TextTravel() {
        std::vector<types::SealedText> entries;
        for (const types::SealedText& text : texts) entries.push_back(types::sealed_text_without_body(text));
        pack = {entries.back()};
        entries.pop_back();

        types::Block block = test::next_text_block(chain);
        block.texts = entries;
        block.text_packs = {types::text_root_v2(entries), types::text_root_v2(pack)};
        test::extend(chain, block, test::sealer(1));
    }

    void give_everything_to(TestNode& node) const {
        node.take(chain);
        must(node.store.store_text_pack(types::text_root_v2(pack), pack));
        ASSERT_EQ(must(node.store.store_texts(texts)), texts.size());
    }

    const std::vector<types::SealedText> texts{text_of_size(1, 2'200'000), text_of_size(2, 1'200'000),
                                               text_of_size(3, 1'200'000), test::sample_text(4), test::sample_text(5)};
    node::TextPack pack;
    node::ChainView chain = first_blocks(main_chain(), 1);
};

TEST_F(TextTravel, ASyncFetchesPacksAndEveryBodyThatFitsAMessage) {
    give_everything_to(seed);
    must(sync(address));
    EXPECT_THAT(local.store.missing_text_pack_roots(), ElementsAre());
    EXPECT_THAT(local.store.kept_text_ids(), ElementsAre(texts[0].bind));
}

TEST_F(TextTravel, APushSendsTheRestAndThenReportsWhatDidNotFit) {
    give_everything_to(local);
    push(chain);
    const BlockTexts parcel = collect_block_texts(chain.blocks(), local.store.text_store());
    EXPECT_EQ(outcome(push_texts_to_peer(address, parcel, local.context)), "io: link: message too large");
    EXPECT_THAT(seed.store.missing_text_pack_roots(), ElementsAre());
    EXPECT_THAT(seed.store.kept_text_ids(), ElementsAre(texts[0].bind));
}

TEST_F(TextTravel, APeerThatAnswersWithOtherTextsDoesNotHoldTheFetch) {
    local.take(chain);
    const ScriptedPeer peer(msg::Hello{}, [](const PeerMsg&) { return msg::Texts{{test::sample_text(9)}}; });
    EXPECT_EQ(must(fetch_texts_from_peer(peer.address(), local.store, local.context)), 0U);
}

TEST_F(Sync, CoverIsFreshPaddingOfOneSize) {
    std::set<std::string> pads;
    for (int turn = 0; turn < 2; ++turn) {
        std::promise<std::string> heard;
        const ScriptedPeer peer(msg::Hello{}, [&](const PeerMsg& request) {
            heard.set_value(std::get<msg::Cover>(request).pad);
            return std::nullopt;
        });
        LinkContext context;
        must(send_cover_to_peer(peer.address(), context));
        const std::string pad = heard.get_future().get();
        EXPECT_EQ(to_hex(array_from_hex<512>(pad).value()), pad);
        EXPECT_TRUE(pads.insert(pad).second);
    }
}

TEST_F(Sync, ManyTextsArePushedInBatches) {
    std::vector<size_t> batches;
    const ScriptedPeer peer(msg::Hello{}, [&](const PeerMsg& request) {
        batches.push_back(std::get<msg::Texts>(request).items.size());
        return msg::Status{true, ""};
    });
    must(push_texts_to_peer(peer.address(), {.bodies = std::vector<types::SealedText>(2'500)}, local.context));
    EXPECT_THAT(batches, ElementsAre(1'024, 1'024, 452));
}

}  // namespace
}  // namespace kov::net
