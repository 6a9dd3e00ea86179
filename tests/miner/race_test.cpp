#include "miner/race.h"

#include <gtest/gtest.h>

#include <future>

#include "miner/nonce_search.h"
#include "miner/payout.h"
#include "support/blocks.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"
#include "support/variants.h"

namespace kov::miner {
namespace {

using test::must;
using test::outcome;

/// The time fills the byte that shares a word with the nonce.
const types::WorkInput INPUT{
    filled_with<types::BlockId>(1), 2, filled_with<types::NoteRoot>(3), filled_with(4), filled_with(5), UINT64_MAX};

TEST(NonceSearch, TheDifficultyCountsLeadingZeroBits) {
    EXPECT_TRUE(meets_difficulty({0x00, 0x7f}, 9));
    EXPECT_FALSE(meets_difficulty({0x00, 0x7f}, 10));
    EXPECT_TRUE(meets_difficulty({}, 256));
    EXPECT_FALSE(meets_difficulty({}, 257));
    EXPECT_FALSE(meets_difficulty({}, 0));
}

TEST(NonceSearch, EveryKernelFindsWhatPlainHashingFinds) {
    // Only one step of these carries into the upper word, so that is tried for many inputs.
    for (const std::uint64_t first :
         {std::uint64_t{0x0123'4567'89ab'cdef}, std::uint64_t{0xffff'fff9}, UINT64_MAX - 40}) {
        for (types::WorkInput input = INPUT; input.height < 50; ++input.height) {
            const auto bits = static_cast<std::uint32_t>(7 + input.height % 4);
            std::optional<std::uint64_t> expected;
            for (std::uint64_t offset = 0; offset < NonceSearch::NONCES_PER_STEP && !expected; ++offset) {
                const std::uint64_t nonce = first + offset;
                if (types::leading_zero_bits(types::miner_work_hash_v5(input, nonce)) >= bits) expected = nonce;
            }
            test::for_each_isa([&] { EXPECT_EQ(NonceSearch(input, bits).step(first), expected); });
        }
    }
}

TEST(Race, TheWinIsBoundToTheWinnersPayout) {
    const std::vector<RaceEntrant> entrants{{"weak", "one", 0}, {"strong", "other", 200}};
    const RaceWin win = must(run_mining_race(INPUT, 14, entrants, std::nullopt));
    const bool strong_won = win.entrant.slot == "strong";
    EXPECT_EQ(win.entrant.power, strong_won ? 64u : 1u);

    types::WorkInput own = INPUT;
    own.payout_id = miner_payout_id(strong_won ? "other" : "one");
    EXPECT_EQ(win.hash, types::miner_work_hash_v5(own, win.nonce));
    EXPECT_GE(types::leading_zero_bits(win.hash), 14u);
}

TEST(Race, OneThatNobodyCouldWinDoesNotStart) {
    const std::vector<RaceEntrant> entrants{{"a", "a", 1}};
    EXPECT_EQ(outcome(run_mining_race(INPUT, 65, {}, std::nullopt)), "race needs at least one connected wallet");
    EXPECT_EQ(outcome(run_mining_race(INPUT, 65, entrants, std::nullopt)), "difficulty_bits=65 is above the cap of 64");
    EXPECT_EQ(outcome(run_mining_race(INPUT, 0, entrants, std::nullopt)), "difficulty_bits=0 can never be met");
}

TEST(Race, AKickFileStopsItAndStays) {
    const test::TempFolder folder;
    const std::vector<RaceEntrant> entrants{{"a", "a", 2}};
    auto race = std::async(std::launch::async, [&] { return run_mining_race(INPUT, 64, entrants, folder.path()); });
    while (!platform::path_exists(folder / "heartbeat.txt")) race.wait_for(std::chrono::milliseconds(1));
    must(platform::write_file_atomic(folder / "kick", ""));
    EXPECT_EQ(outcome(race.get()), "kick: search stopped so the chain can resync");
    EXPECT_TRUE(platform::path_exists(folder / "kick"));
}

}  // namespace
}  // namespace kov::miner
