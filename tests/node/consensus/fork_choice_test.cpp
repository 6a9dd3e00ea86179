#include "node/consensus/fork_choice.h"

#include <gtest/gtest.h>

#include "node/consensus/block_map.h"
#include "support/blocks.h"
#include "support/results.h"

namespace kov::node {
namespace {

using test::must;
using test::outcome;
using Blocks = std::vector<SharedBlock>;

constexpr int TEXT = -1;

/// Each call gives another block. Fork choice looks only at links and claimed work.
SharedBlock block_on(const SharedBlock& parent, int work_bits, std::uint64_t height_step = 1) {
    static std::uint64_t made = 0;
    types::Block block;
    block.header.height = (parent ? parent->height() : 0) + height_step;
    block.header.parent_hash = parent ? parent->id() : types::BlockId{};
    block.header.timestamp = ++made;
    if (work_bits != TEXT) {
        block.work_commit[0] = 1;
        block.work_bits = work_bits;
    }
    return share_block(block);
}

Blocks chain_on(SharedBlock parent, const std::vector<int>& work_bits) {
    Blocks blocks;
    for (const int bits : work_bits) blocks.push_back(parent = block_on(parent, bits));
    return blocks;
}

std::optional<ForkChoice> choose(const Blocks& main, const std::vector<Blocks>& branches) {
    SideBlockPool pool;
    for (const Blocks& branch : branches) {
        for (const SharedBlock& block : Blocks(branch.rbegin(), branch.rend())) pool.insert(block);
    }
    return choose_fork(pool, main);
}

TEST(ForkChoice, WorkIsWhatTheBlockClaimsWithinBounds) {
    EXPECT_TRUE(block_on(nullptr, TEXT)->work() == 0);
    EXPECT_TRUE(block_on(nullptr, 0)->work() == 262'144);
    EXPECT_TRUE(block_on(nullptr, 200)->work() == Work{1} << 100);
    EXPECT_TRUE(add_work(~Work{0} - 1, 2) == ~Work{0});
}

TEST(ForkChoice, OnlyMoreWorkReplacesBlocks) {
    const Blocks main = chain_on(nullptr, {18, 18, TEXT, 18});
    EXPECT_FALSE(choose(main, {chain_on(main[0], {19, TEXT, TEXT, TEXT, TEXT})}));
    EXPECT_FALSE(choose(main, {{block_on(main[0], 30, 2)}, chain_on(block_on(main[0], 18), {30})}));

    const Blocks heavier = chain_on(main[0], {19, 18});
    const ForkChoice choice = choose(main, {heavier, {block_on(heavier[1], 30, 2)}}).value();
    EXPECT_EQ(choice.fork_height, 1u);
    EXPECT_EQ(choice.branch, heavier);
    EXPECT_EQ(choice.abandoned, Blocks(main.begin() + 1, main.end()));
    EXPECT_EQ(choice.tip, heavier[1]->id());
    EXPECT_TRUE(choice.work_gain == 262'144);

    EXPECT_EQ(choose(main, {chain_on(nullptr, {20})})->abandoned, main);
    EXPECT_EQ(choose(main, {chain_on(main[3], {TEXT})})->fork_height, 4u);
}

TEST(ForkChoice, RanksByGainThenLengthThenSmallerId) {
    const Blocks main = chain_on(nullptr, {18, 18});
    const Blocks one = chain_on(main[1], {18});
    const Blocks twin = chain_on(main[0], {19});
    const Blocks longer = chain_on(main[1], {TEXT, 18});
    const Blocks heavier = chain_on(main[1], {19});
    EXPECT_EQ(choose(main, {one, twin})->tip, std::min(one[0]->id(), twin[0]->id()));
    EXPECT_EQ(choose(main, {twin, one})->tip, std::min(one[0]->id(), twin[0]->id()));
    EXPECT_EQ(choose(main, {one, longer, twin})->branch, longer);
    EXPECT_EQ(choose(main, {longer, heavier})->branch, heavier);
}

TEST(ForkChoice, NoWorkReplacesMoreThanFiveThousandBlocks) {
    const Blocks main = chain_on(nullptr, std::vector(5'002, TEXT));
    EXPECT_FALSE(choose(main, {chain_on(main[0], {64})}));
    EXPECT_EQ(choose(main, {chain_on(main[1], {18})})->abandoned.size(), 5'000u);
}

TEST(SideBlockPool, TheOldestLeavesWhenItIsFull) {
    const Blocks blocks = chain_on(nullptr, std::vector(514, TEXT));
    SideBlockPool pool;
    for (std::size_t i = 0; i < 513; ++i) EXPECT_TRUE(pool.insert(blocks[i]));
    EXPECT_FALSE(pool.insert(blocks[1]));
    EXPECT_EQ(pool.remove(blocks[0]->id()), nullptr);
    EXPECT_EQ(pool.remove(blocks[5]->id()), blocks[5]);
    pool.insert(blocks[513]);
    EXPECT_EQ(pool.blocks().size(), 512u);
    EXPECT_EQ(pool.blocks().front(), blocks[1]);
}

TEST(SideBlockPool, StrangersAndCopiesMakeRoomAtEachOthersCost) {
    const auto sealed_by = [](std::uint8_t sealer, std::vector<types::SealerAdd> joins = {}) {
        types::Block block = block_on(nullptr, TEXT)->block();
        block.sealer_adds = std::move(joins);
        return test::sealer(sealer).sealed(block);
    };
    const auto respelled = [](const SharedBlock& original, std::size_t spaces) {
        types::Block block = original->block();
        block.authority_seal.insert(block.authority_seal.end(), spaces, ' ');
        return share_block(block);
    };
    const Blocks main{sealed_by(1)};
    SealerSet sealers;
    sealers.apply(*main[0]);
    const types::SealerAdd join{.xmss_root = sealed_by(2)->signer()->xmss_root,
                                .slh_pk = to_bytes(test::sealer(2).slh_pk())};
    const Blocks vouched{sealed_by(1, {join}), sealed_by(2)};

    for (const SharedBlock& original : {main[0], vouched[0], sealed_by(3)}) {
        SideBlockPool pool;
        for (const SharedBlock& block : vouched) pool.offer(block, main, sealers);
        for (std::size_t i = 1; i <= 13; ++i) pool.offer(respelled(original, 2'400'000 + i), main, sealers);
        EXPECT_EQ(pool.blocks().size(), 2 + 12u);

        for (const SharedBlock& block : chain_on(nullptr, std::vector(600, TEXT))) pool.offer(block, main, sealers);
        EXPECT_EQ(pool.blocks().size(), 512u);
        EXPECT_TRUE(std::ranges::equal(pool.blocks().first(2), vouched));
    }
}

TEST(BlockMap, FollowsTheHeaviestBranchOverItsWholeLength) {
    std::vector work_bits(5'100, 18);
    work_bits.back() = TEXT;
    const Blocks main = chain_on(nullptr, work_bits);
    BlockMap map;
    for (const SharedBlock& block : main) must(map.insert(block));
    EXPECT_FALSE(must(map.insert(main[7])));
    EXPECT_EQ(map.collect_chain_from_tip(), main);

    const Blocks rival = chain_on(main[5'097], {18, 18});
    must(map.insert(rival[0]));
    EXPECT_EQ(map.tip(), main.back());
    must(map.insert(rival[1]));
    EXPECT_EQ(map.tip(), rival[1]);
}

TEST(BlockMap, RefusesBlocksThatDoNotLink) {
    const Blocks known = chain_on(nullptr, {18});
    const SharedBlock unknown = block_on(nullptr, 18);
    BlockMap map;
    must(map.insert(known[0]));
    EXPECT_EQ(outcome(map.insert(block_on(nullptr, 18, 0))), "height 0 reserved");
    EXPECT_EQ(outcome(map.insert(block_on(unknown, 18, 0))), "height 1 must parent genesis zero or known block");
    EXPECT_EQ(outcome(map.insert(block_on(unknown, 18))), "unknown parent");
    EXPECT_EQ(outcome(map.insert(block_on(known[0], 18, 2))), "height must be parent+1");
    EXPECT_EQ(outcome(map.replace(unknown)), "missing block");
    EXPECT_EQ(outcome(map.insert(block_on(known[0], 18, 0))), "ok");
    EXPECT_EQ(map.collect_chain_from_tip(), known);
}

}  // namespace
}  // namespace kov::node
