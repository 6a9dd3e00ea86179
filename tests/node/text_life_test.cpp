#include "node/folder_test.h"
#include "node/text_bodies.h"
#include "node/text_queue.h"
#include "node/text_removal.h"
#include "types/keep.h"

namespace kov::node {
namespace {

using test::sample_drop;
using test::sample_text;
using testing::ElementsAre;
using testing::IsEmpty;
using types::SealedText;

SealedText text_kept_for(std::uint8_t number, std::uint64_t secs) {
    SealedText text = sample_text(number);
    text.keep_secs = secs;
    return text;
}

/// The older form, whose ciphertext lies in the block itself.
types::Block with_inline_text(types::Block block, SealedText text) {
    text.body_hash = {};
    for (text.stamp = 0; !types::check_text_stamp(text);) ++text.stamp;
    block.texts = {std::move(text)};
    block.text_root = types::text_root_v1(block.texts);
    return block;
}

class TextLife : public FolderTest {
protected:
    void seal(std::vector<SealedText> texts) {
        must(stamp_and_commit_block(node, with_texts(due_block(), std::move(texts))));
    }
    types::Block due_block() {
        clock.set(next_block(node).timestamp);
        return empty_block(next_block(node), node.net);
    }

    NodeState node = open();
};

TEST_F(TextLife, ATextThatWasSealedTwiceIsReadOnce) {
    seal({sample_text(1), sample_text(2)});
    seal({sample_text(1), sample_text(3)});
    EXPECT_THAT(collect_chain_texts_with_bodies(node), ElementsAre(sample_text(1), sample_text(2), sample_text(3)));
}

TEST_F(TextLife, TheQueueChecksATextAndStartsItsKeepTime) {
    const UnixTime now = clock.now();
    const auto ending = [&](std::uint64_t end) { return [end](SealedText& text) { text.expires_at = end; }; };
    const struct {
        std::function<void(SealedText&)> shape;
        std::uint64_t keep_secs;
        std::string_view refusal;
    } cases[] = {
        {ending(now + 180), 300, ""},
        {ending(86'400), 86'400, ""},
        {ending(now + 63'072'120), 63'072'000, ""},
        {[](SealedText& text) { text.keep_secs = 63'072'000, text.media = types::MediaKind::Picture; }, 2'419'200, ""},
        {ending(now + 179), 0, "keep time"},
        {ending(now + 63'072'121), 0, "keep time"},
        {[](SealedText& text) { text.drop_commit = {}; }, 0, "drop commit"},
        {[](SealedText& text) { text.fee_base = 1; }, 0, "media fee does not match the live schedule"},
        {[](SealedText& text) { text.enc.ciphertext.clear(), text.body_hash = {}; }, 0, "stamp"},
        {[](SealedText& text) { text.keep_secs = 300, text.bind = sample_text(1).bind; }, 0,
         "dropped text cannot return"},
    };
    std::uint8_t number = 0;
    for (const auto& [shape, keep_secs, refusal] : cases) {
        SealedText text = sample_text(++number);
        shape(text);
        types::stamp_sealed_text(text);
        ASSERT_EQ(outcome(queue_pending_text(node, text, now)),
                  refusal.empty() ? "ok" : "text rejected: " + std::string(refusal));
        if (!refusal.empty()) continue;
        const SealedText& queued = node.pending_texts.back();
        EXPECT_EQ(std::pair(queued.keep_secs, queued.expires_at), std::pair(keep_secs, now + keep_secs));
        EXPECT_TRUE(types::check_text_stamp(queued));
    }
    EXPECT_EQ(open().pending_texts, node.pending_texts);
}

TEST_F(TextLife, TwoSendersLoseNothingAndASealedTextIsNeverQueuedAgain) {
    NodeState elsewhere = open();
    must(queue_pending_text(node, text_kept_for(1, 600), clock.now()));
    must(queue_pending_text(elsewhere, text_kept_for(2, 600), clock.now()));
    ASSERT_EQ(elsewhere.pending_texts.size(), 2u);
    seal({node.pending_texts.front()});
    EXPECT_THAT(open().pending_texts, ElementsAre(elsewhere.pending_texts.back()));
    EXPECT_EQ(outcome(queue_pending_text(elsewhere, text_kept_for(1, 600), clock.now())),
              "text rejected: dropped text cannot return");
}

TEST_F(TextLife, ADroppedTextIsInNoFileAndCannotReturn) {
    seal({sample_text(1), sample_text(4)});
    must(stamp_and_commit_block(node, with_inline_text(due_block(), sample_text(2))));
    must(queue_pending_text(node, text_kept_for(3, 3'600), clock.now()));
    NodeState elsewhere = open();

    EXPECT_EQ(outcome(append_drop_block(node, {})), "text rejected: no drop");
    EXPECT_EQ(outcome(append_drop_block(node, {sample_drop(9)})), "text rejected: unknown text");
    EXPECT_EQ(outcome(append_drop_block(node, {{sample_drop(1).bind, {}}})), "text rejected: drop token");
    for (const std::uint8_t number : {1, 2, 3}) EXPECT_TRUE(holds_body(sample_text(number)));
    must(append_drop_block(node, {sample_drop(1), sample_drop(2), sample_drop(3)}));
    for (const std::uint8_t number : {1, 2, 3}) EXPECT_FALSE(holds_body(sample_text(number))) << +number;

    EXPECT_EQ(outcome(queue_pending_text(elsewhere, text_kept_for(3, 3'600), clock.now())),
              "text rejected: dropped text cannot return");
    EXPECT_THAT(collect_chain_texts_with_bodies(elsewhere), ElementsAre(sample_text(4)));
    EXPECT_EQ(must(node.chain_store->store_texts({sample_text(1)})), 0u);
    EXPECT_EQ(outcome(stamp_and_commit_block(node, with_texts(due_block(), {sample_text(1)}))),
              "text rejected: dropped text cannot return");
}

TEST_F(TextLife, OpeningAppliesAPeersDropsPassesOverBadOnesAndSealsNothing) {
    test::BlockMaker& peer = fresh_peer();
    const SealedText overdue = text_ending_at(3, clock.now() - 1);
    must(node.chain_store->receive_block(
        peer.add(with_texts(peer_block(peer), {sample_text(1), sample_text(2), overdue}))));
    types::Block drops = peer_block(peer);
    drops.drops = {sample_drop(9), {sample_drop(2).bind, {}}, sample_drop(1)};
    must(node.chain_store->receive_block(peer.add(drops)));

    const NodeState reopened = open();
    EXPECT_THAT(collect_chain_texts_with_bodies(reopened), ElementsAre(sample_text(2), overdue));
    EXPECT_THAT(reopened.tombs, ElementsAre(sample_drop(1).bind));
    EXPECT_EQ(reopened.view.height(), 2u);
}

TEST_F(TextLife, TextsThatARelaySlipsIntoABlockNeitherEndAnotherTextNorBlockItsDrop) {
    test::BlockMaker& peer = fresh_peer();
    must(node.chain_store->receive_block(peer.add(with_texts(peer_block(peer), {sample_text(1), sample_text(2)}))));
    types::Block relayed = peer.add(with_texts(peer_block(peer), {sample_text(3)}));
    relayed.texts.assign(2, {});
    relayed.texts[0].bind = sample_text(1).bind;
    relayed.texts[0].expires_at = 1;
    relayed.texts[1].bind = sample_text(2).bind;
    must(node.chain_store->receive_block(relayed));
    types::Block drops = peer_block(peer);
    drops.drops = {sample_drop(2)};
    must(node.chain_store->receive_block(peer.add(drops)));
    EXPECT_THAT(collect_chain_texts_with_bodies(open()), ElementsAre(sample_text(1)));
}

TEST_F(TextLife, AStoredTextThatItsBlocksIdCoversStaysAndDoesNotLockTheFolder) {
    test::BlockMaker& peer = fresh_peer();
    types::Block oldest_form = with_inline_text(peer_block(peer), text_ending_at(1, 1));
    oldest_form.text_root = {};
    oldest_form.drops = {sample_drop(1)};
    const SharedBlock block = share_block(peer.seal(oldest_form));
    test::write_chain(data, std::vector{block});
    EXPECT_EQ(open().view.tip_id(), block->id());
}

TEST_F(TextLife, ASealerMovesTheChainsClockToEachEndButNeverAheadOfItsOwn) {
    const UnixTime start = clock.now();
    const SealedText first = text_ending_at(1, start + 1'060), second = text_ending_at(2, start + 1'070);
    seal({first});
    must(stamp_and_commit_block(node, with_inline_text(due_block(), second)));
    const auto times_after_opening_at = [&](UnixTime time) {
        clock.set(time);
        const NodeState reopened = open();
        std::vector<UnixTime> times;
        for (const SharedBlock& block : reopened.view.blocks().subspan(2))
            times.push_back(block->header().timestamp - start);
        return times;
    };
    EXPECT_THAT(times_after_opening_at(start + 1'059), IsEmpty());
    EXPECT_THAT(times_after_opening_at(start + 1'119), ElementsAre(660, 1'060));
    EXPECT_FALSE(holds_body(first));
    EXPECT_TRUE(holds_body(second));
    EXPECT_THAT(times_after_opening_at(start + 5'000), ElementsAre(660, 1'060, 1'120));
    EXPECT_FALSE(holds_body(second));
}

TEST_F(TextLife, ABodyKeptApartFromItsHollowTextGoesBackIntoTheBlock) {
    const SharedBlock block = must(stamp_and_commit_block(node, with_inline_text(due_block(), sample_text(1))));
    const SealedText text = block->block().texts.at(0);
    must(node.text_store().store_body(text));
    must(node.chain_store->rewrite_texts([](SealedText& stored) { return stored.enc.ciphertext.clear(), true; }));
    EXPECT_THAT(open().view.tip()->block().texts, ElementsAre(text));
    EXPECT_FALSE(node.text_store().has_body(text.bind));
}

}  // namespace
}  // namespace kov::node
