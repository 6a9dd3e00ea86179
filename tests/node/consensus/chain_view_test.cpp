#include "node/consensus/chain_view.h"

#include <gtest/gtest.h>

#include "funded_chain.h"
#include "node/consensus/spend_rules.h"
#include "support/results.h"

namespace kov::node {
namespace {

using namespace test;
using types::Block;

std::vector<SharedBlock> blocks_above(const ChainView& chain, std::uint64_t height) {
    return {chain.blocks().begin() + height, chain.blocks().end()};
}

void expect_same_as_fresh_replay(const ChainView& chain) {
    ChainView fresh;
    must(fresh.append(chain.blocks(), {}, FAR_FUTURE));
    EXPECT_EQ(chain.note_tree().root(), fresh.note_tree().root());
    EXPECT_EQ(chain.note_tree().size(), fresh.note_tree().size());
    EXPECT_EQ(chain.nullifiers(), fresh.nullifiers());
    EXPECT_TRUE(chain.sealers() == fresh.sealers());
    EXPECT_EQ(chain.mint_count(), fresh.mint_count());
    EXPECT_EQ(chain.next_work_bits(), fresh.next_work_bits());
    EXPECT_TRUE(std::ranges::equal(chain.context().recent_roots, fresh.context().recent_roots));
}

/// The funded chain with a spend, a join, a removal and a retired key on top.
ChainView busy_chain() {
    ChainView chain = funded_chain().chain;
    Block block = next_mined_block(chain, sealer(1), filled_with(0x32));
    block.transactions.push_back(funded_chain().spend);
    block.sealer_adds = {sealer(3).offer()};
    block.sealer_revokes = {sealer(2).id()};
    extend(chain, block, sealer(1));
    must(chain.append(sealer(1).sealed_with_slh(next_text_block(chain)), {}, FAR_FUTURE));
    return chain;
}

TEST(ChainView, FollowsItsBlocksAndSwitchesBranchesAsAFreshReplayWould) {
    ChainView chain = busy_chain();
    const std::vector<SharedBlock> busy = blocks_above(chain, 3);
    EXPECT_EQ(chain.mint_count(), 3u);
    EXPECT_EQ(chain.note_tree().size(), 7u);
    EXPECT_EQ(chain.nullifiers(), NullifierSet{funded_chain().spend.inputs[0].nullifier});
    ASSERT_EQ(chain.sealers().live().size(), 2u);
    EXPECT_EQ(chain.sealers().live()[1].sovereign_id, sealer(3).id());
    EXPECT_EQ(chain.sealers().slh_sealer_ids(), types::SovereignIdSet{sealer(1).id()});

    // The rival is stamped by the removed sealer and the retired key, and spends the same note.
    ChainView rival = funded_chain().chain;
    extend(rival, next_text_block(rival), sealer(2));
    Block block = next_mined_block(rival, sealer(1), filled_with(0x33));
    block.transactions.push_back(funded_chain().spend);
    extend(rival, block, sealer(1));

    std::vector<SharedBlock> spoilt = blocks_above(rival, 3);
    spoilt.push_back(sealer(3).sealed(next_text_block(rival)));
    EXPECT_EQ(outcome(chain.switch_branch(3, spoilt, {}, FAR_FUTURE)), "seal is not from a live sealer");
    EXPECT_EQ(blocks_above(chain, 3), busy);
    expect_same_as_fresh_replay(chain);

    EXPECT_EQ(must(chain.switch_branch(3, blocks_above(rival, 3), {}, FAR_FUTURE)), busy);
    EXPECT_EQ(chain.tip_id(), rival.tip_id());
    expect_same_as_fresh_replay(chain);

    const auto used = chain.used_xmss_indices();
    chain.rewind(0);
    expect_same_as_fresh_replay(chain);
    EXPECT_EQ(chain.used_xmss_indices(), used);
}

TEST(ChainView, ManyBlocksAtOnceStopAtTheFirstFaultInOrder) {
    std::vector<SharedBlock> blocks = blocks_above(funded_chain().chain, 0);
    Block late = next_text_block(funded_chain().chain);
    late.header.timestamp += 600;
    blocks.push_back(sealer(1).sealed(late));
    Block forged = blocks.back()->block();
    ++forged.header.height;
    blocks.push_back(share_block(forged));

    ChainView chain;
    EXPECT_EQ(outcome(chain.append(blocks, {}, FAR_FUTURE)), "block time jumps too far");
    EXPECT_EQ(chain.height(), 3u);
}

TEST(ChainView, RefusesAHeightThatDoesNotFollow) {
    ChainView chain;
    for (const char* refusal : {"first block must be height 1 with an empty parent", "height must be parent+1"}) {
        Block block = next_text_block(chain);
        ++block.header.height;
        EXPECT_EQ(outcome(chain.append(sealer(1).sealed(block), {}, FAR_FUTURE)), refusal);
        extend(chain, next_text_block(chain), sealer(1));
    }
}

TEST(ChainView, ARootServesAsAnAnchorForAHundredBlocks) {
    ChainView chain = funded_chain().chain;
    const auto verdict = [&, spends = std::array{&funded_chain().spend}] {
        return outcome(check_spend_rules(0, types::Mode::Baseline, spends, chain.context()));
    };
    // Block 2 is the last to carry the spend's anchor.
    while (chain.height() < 101) extend(chain, next_text_block(chain), sealer(1));
    EXPECT_EQ(verdict(), "ok");
    extend(chain, next_text_block(chain), sealer(1));
    EXPECT_EQ(verdict(), "spend is not against the sealed note root");
    chain.rewind(101);
    EXPECT_EQ(verdict(), "ok");
}

TEST(SealerSet, TakesChangesFromMembersOnlyAndAPayoutOnce) {
    const auto adding = [](types::SealerAdd offer) {
        Block block;
        block.sealer_adds = {std::move(offer)};
        return block;
    };
    SealerSet sealers;
    EXPECT_FALSE(sealers.apply(HashedBlock(adding(sealer(1).offer()))));
    EXPECT_TRUE(sealers.apply(*sealer(1).sealed({})));
    EXPECT_FALSE(sealers.live()[0].has_payout());
    EXPECT_FALSE(sealers.apply(*sealer(2).sealed(adding(sealer(2).offer()))));

    types::SealerAdd offer = sealer(1).offer();
    sealers.apply(*sealer(1).sealed(adding(offer)));
    offer.payout_owner = filled_with(9);
    sealers.apply(*sealer(1).sealed(adding(offer)));
    ASSERT_EQ(sealers.live().size(), 1u);
    EXPECT_EQ(sealers.live()[0].payout_owner, filled_with(1));
}

}  // namespace
}  // namespace kov::node
