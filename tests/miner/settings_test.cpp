#include <gtest/gtest.h>

#include "base/hex.h"
#include "base/text.h"
#include "miner/economy.h"
#include "miner/hashrate_race.h"
#include "support/blocks.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::miner {
namespace {

using test::must;
using test::outcome;
using types::Economy;

Result<Economy> economy_from(std::string_view text) {
    const test::TempFolder folder;
    must(platform::write_file_atomic(folder / "economy.json", text));
    return load_economy(folder.path());
}

TEST(Economy, AnOlderFileCountsInWholeCoins) {
    const Economy old =
        must(economy_from(R"({"version":1,"max_supply":200000000000,"mined_supply":3,"tail_reward":7})"));
    EXPECT_EQ(old, (Economy{2, true, UINT64_MAX, 300'000'000, 50'000'000'000'000'000, 7, "", 18}));
    EXPECT_EQ(must(economy_from(R"({"version":2,"mined_supply":3,"tail_reward":0})")),
              (Economy{2, true, 0, 3, 500'000'000, 95'000'000, "", 18}));
    EXPECT_FALSE(economy_from("{}"));
}

TEST(Economy, OnlyAMineOnlyOneIsCheckedAndARefusalWritesNothing) {
    const struct {
        bool mine_only;
        std::uint64_t max_supply, tail_reward;
        std::uint32_t bits;
        std::string_view expected;
    } cases[] = {
        {true, 0, 0, 0, "mine-only economy refuses unlimited max_supply"},
        {true, 1, 0, 0, "tail reward must stay above zero"},
        {true, 1, 1, 0, "mine-only difficulty_bits must be 1..=28, got 0"},
        {true, 1, 1, 29, "mine-only difficulty_bits must be 1..=28, got 29"},
        {true, 1, 1, 1, "ok"},
        {true, 1, 1, 28, "ok"},
        {false, 0, 0, 0, "ok"},
    };
    for (const auto& row : cases) {
        const test::TempFolder folder;
        const Economy wanted{2, row.mine_only, row.max_supply, 0, 0, row.tail_reward, "", row.bits};
        EXPECT_EQ(outcome(change_economy(folder.path(), [&](Economy& economy) { economy = wanted; })), row.expected);
        EXPECT_EQ(test::files_of(folder.path()).size(), row.expected == "ok" ? 1u : 0u);
    }
}

// The digests are from Python's hashlib.
TEST(Payout, TheIdFollowsTheOwnerOfAnAddressAndTheBytesOfALabel) {
    const std::string address = test::address_of(filled_with<types::OwnerTag>(7));
    for (const std::string& spelling : {address, " " + to_ascii_lower(address) + "\n"}) {
        EXPECT_EQ(to_hex(miner_payout_id(spelling)),
                  "6e97d33c4d30a40557444855ed970e943924447cbbf8e0a6e513268b37c502c9");
    }
    EXPECT_EQ(to_hex(miner_payout_id("solo-miner")),
              "3bed30b2ed82c2ca60c39c3b1a111d6fd50dab9a1e7cf42621b3aa35628b6b3e");
    EXPECT_NE(miner_payout_id(" solo-miner"), miner_payout_id("solo-miner"));
}

TEST(Payout, MiningNeedsAConnectionAndTheAddressPrefix) {
    const auto verdict = [](bool connected, std::string address) {
        types::MinerConfig config;
        config.connected = connected;
        config.payout_address = std::move(address);
        return outcome(require_payout_address(config));
    };
    EXPECT_TRUE(verdict(false, "KOV03").starts_with("no wallet connected."));
    EXPECT_EQ(verdict(true, ""), "connected miner has no valid payout address");
    EXPECT_EQ(verdict(true, "KO03"), "connected miner has no valid payout address");
    EXPECT_EQ(verdict(true, " kov"), "ok");
}

TEST(PowerPairs, WhatIsNoPairIsPassedOver) {
    EXPECT_EQ(parse_power_pairs("a = 4,b=0,c,d=x,,e=+7, a =2,f=4294967296,g=1=2,=3,"),
              (PowerMap{{"", 3}, {"a", 2}, {"b", 1}, {"e", 7}}));
}

}  // namespace
}  // namespace kov::miner
