#include "node/text_batch.h"

#include "node/folder_test.h"
#include "node/governance/traffic_schedule.h"
#include "node/text_bodies.h"
#include "node/text_queue.h"

namespace kov::node {
namespace {

using testing::IsEmpty;
using types::SealedText;

constexpr std::uint8_t FIRST_DECOY = 100;
constexpr std::uint64_t ROOMY = 1'000'000;

SealedText without_body_hash(SealedText text) {
    text.body_hash = {};
    for (text.stamp = 0; !types::check_text_stamp(text);) ++text.stamp;
    return text;
}

class TextBatch : public FolderTest {
protected:
    TextBatch() { test::mine_block(node); }

    SealedText text(std::uint8_t number) const { return text_ending_at(number, test::GENESIS_TIME + 86'400); }
    std::vector<SealedText> texts(std::uint8_t count) const {
        std::vector<SealedText> made;
        for (std::uint8_t number = 1; number <= count; ++number) made.push_back(text(number));
        return made;
    }

    /// Past the queue's own checks, as an older folder could hold them.
    void set_queue(std::vector<SealedText> queue) {
        must(change_pending_texts(node, [&](std::vector<SealedText>& stored) {
            stored = std::move(queue);
            return Result<void>{};
        }));
    }

    std::uint8_t next_decoy = FIRST_DECOY;
    const DecoyMaker decoys = [this](const SealedText&) -> Result<SealedText> { return text(next_decoy++); };
    NodeState node = open();
};

TEST_F(TextBatch, TheCapsShapeBatchDecoysAndPacks) {
    const std::uint64_t size = text(1).enc.ciphertext.size();
    const struct {
        std::uint8_t queued;
        std::uint64_t count_cap;
        std::uint64_t byte_cap;
        std::size_t carried;
        std::size_t roots;
    } cases[] = {
        {1, 16, ROOMY, 1, 1},    {3, 8, ROOMY, 8, 1}, {3, 7, ROOMY, 3, 1},     {2, 16, 3 * size - 1, 2, 1},
        {2, 16, 3 * size, 3, 1}, {5, 2, ROOMY, 2, 3}, {5, 16, 2 * size, 2, 3}, {2, 16, 1, 1, 2},
    };
    std::uint8_t number = 0;
    std::size_t sealed = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(&row - cases);
        std::vector<SealedText> queue;
        while (queue.size() < row.queued) queue.push_back(text(++number));
        set_queue(queue);
        const SealedBatch batch = must(seal_pending_text_batch(node, row.count_cap, row.byte_cap, decoys));
        EXPECT_EQ(batch.block->block().texts.size(), row.carried);
        EXPECT_EQ(batch.block->block().text_packs.size(), row.roots);
        EXPECT_EQ(batch.taken, row.queued);
        for (std::size_t index = 0; index < row.queued; ++index) {
            EXPECT_EQ(batch.entries.at(index), types::sealed_text_without_body(queue[index]));
        }
        EXPECT_EQ(node.text_store().load_bodies_for_texts(batch.entries).size(), batch.entries.size());
        EXPECT_THAT(node.pending_texts, IsEmpty());
        sealed += batch.entries.size();
    }
    EXPECT_EQ(collect_chain_texts_with_bodies(open()).size(), sealed);
    EXPECT_EQ(outcome(stamp_pending_texts(node, decoys)), "text rejected: no text");
}

TEST_F(TextBatch, WhatFindsNoPackWaitsForTheNextBlock) {
    types::TrafficLive caps;
    caps.packs_per_stamp = 1;
    must(change_traffic_schedule(node.governor(), caps));
    test::mine_block(node);
    set_queue(texts(3));
    const SealedBatch batch = must(seal_pending_text_batch(node, 2, ROOMY, decoys));
    EXPECT_THAT(batch.block->block().text_packs, IsEmpty());
    EXPECT_EQ(open().pending_texts, std::vector{text(3)});
}

TEST_F(TextBatch, TextsWithoutABodyHashTravelWholeAloneAndWithoutDecoys) {
    set_queue({text(1), without_body_hash(text(2)), without_body_hash(text(3)), text(4)});
    EXPECT_EQ(must(stamp_pending_texts(node, decoys)).taken, 1U);
    const types::Block block = must(stamp_pending_texts(node, decoys)).block->block();
    ASSERT_EQ(block.texts.size(), 2U);
    EXPECT_EQ(block.texts[1].enc, text(3).enc);
    EXPECT_EQ(block.text_root, types::text_root_v1(block.texts));
    EXPECT_EQ(node.pending_texts, std::vector{text(4)});
}

TEST_F(TextBatch, ARefusedBatchCostsNoSignatureAndLeavesOnlyTheQueue) {
    SealedText unstamped = text(2);
    while (types::check_text_stamp(unstamped)) ++unstamped.stamp;
    SealedText oversized = text(2);
    oversized.enc.ciphertext.resize(4'000'001);
    types::stamp_sealed_text(oversized);
    const std::uint64_t index = node.authority.xmss_index();

    for (const auto& [bad, refusal] :
         {std::pair{unstamped, "consensus: stamp refused"}, {oversized, "text rejected: body is too large"}}) {
        set_queue({text(1), bad});
        EXPECT_EQ(outcome(stamp_pending_texts(node, decoys)), refusal);
        const NodeState after = open();
        EXPECT_TRUE(after.pending_texts == (std::vector{text(1), bad}));
        EXPECT_THAT(after.text_store().list_body_binds(), IsEmpty());
        EXPECT_EQ(after.authority.xmss_index(), index);
        EXPECT_EQ(after.view.height(), 1U);
    }
}

TEST_F(TextBatch, ASenderWhoseTextsWentWithAnothersBlockHasNothingToDo) {
    set_queue(texts(1));
    NodeState other = open();
    must(queue_pending_text(other, text(2), clock.now()));
    EXPECT_EQ(must(stamp_pending_texts(other, decoys)).taken, 2U);

    const UnixTime before = clock.now();
    EXPECT_EQ(must(stamp_pending_texts(node, decoys)).block, nullptr);
    EXPECT_EQ(clock.now(), before);
    EXPECT_EQ(node.view.height(), 2U);
}

TEST_F(TextBatch, ABlockThatTheStoreRefusesIsUndoneAndItsTextsGoOnceLater) {
    set_queue(texts(2));
    const types::Block rival = must(stamp_and_commit_block(node, empty_block(next_block(node), node.net)))->block();
    must(node.chain_store->retract_tip(node.view.tip_id()));
    NodeState listener = open();
    const DecoyMaker interrupting = [&](const SealedText& model) {
        if (next_decoy == FIRST_DECOY) must(listener.chain_store->receive_block(rival));
        return decoys(model);
    };

    EXPECT_EQ(outcome(stamp_pending_texts(node, interrupting)), "consensus: height 2 already sealed");
    EXPECT_THAT(node.text_store().list_body_binds(), IsEmpty());
    EXPECT_EQ(must(stamp_pending_texts(node, decoys)).taken, 2U);
    EXPECT_EQ(collect_chain_texts_with_bodies(node).size(), 8U);
}

}  // namespace
}  // namespace kov::node
