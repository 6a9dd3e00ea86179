#include <gtest/gtest.h>

#include <algorithm>

#include "types/block.h"
#include "types/fee.h"
#include "types/keep.h"
#include "types/pace.h"

namespace kov::types {
namespace {

TEST(BlockTime, HoldsAtItsBoundaries) {
    constexpr std::string_view CLOCK = "block time is outside the chain clock";
    const struct {
        std::optional<uint64_t> parent;
        uint64_t time;
        bool mined;
        uint64_t now;
        std::string_view refusal;
    } cases[] = {
        {{}, 0, true, 1000, CLOCK},
        {{}, 1, false, 1000, ""},
        {{}, 1120, true, 1000, ""},
        {5000, 1121, true, 1000, CLOCK},
        {100, 99, true, 1000, "block time moves backward"},
        {100, 100, true, 1000, ""},
        {100, 159, false, 1000, "text block is under one minute"},
        {100, 160, false, 1000, ""},
        {100, 700, true, 1000, ""},
        {100, 701, true, 1000, "block time jumps too far"},
        {UINT64_MAX - 1, UINT64_MAX, false, UINT64_MAX, ""},
    };
    for (const auto& [parent, time, mined, now, refusal] : cases) {
        const Result<void> verdict = check_block_time(parent, time, mined, now);
        EXPECT_EQ(verdict ? "" : verdict.error().message(), refusal) << time;
    }
}

TEST(Difficulty, MovesOneBitWhenThePaceIsOffByMoreThanTwice) {
    const struct {
        std::vector<WorkSample> mined;
        uint32_t bits;
    } cases[] = {
        {{}, 18},
        {{{1, 12}}, 18},
        {{{1, 30}}, 30},
        {{{1, 70}}, 64},
        {{{100, 40}, {129, 20}}, 21},
        {{{100, 40}, {130, 20}}, 20},
        {{{100, 40}, {220, 20}}, 20},
        {{{100, 40}, {221, 20}}, 19},
        {{{100, 40}, {50, 0}}, 19},
        {{{100, 40}, {100, 12}}, 18},
        {{{100, 40}, {100, UINT32_MAX}}, 64},
        {{{100, 40}, {999, 18}}, 18},
        {{{100, 40}, {999, 65}}, 64},
        {{{0, 40}, {uint64_t{1} << 63, 20}}, 19},
    };
    for (const auto& row : cases) EXPECT_EQ(next_work_bits(row.mined), row.bits) << "row " << &row - cases;
}

TEST(Difficulty, FollowsTheLastSixtyMinedBlocksInHeightOrder) {
    // Sixty quick mined blocks after a long pause, with a text block after each.
    std::vector<Block> blocks(122);
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].header.height = i + 1;
        blocks[i].header.timestamp = i < 2 ? 1 : 100'000 + 10 * i;
        blocks[i].work_commit[0] = i % 2 == 0;
        blocks[i].work_bits = i % 2 == 0 ? 25 : 0;
    }
    std::reverse(blocks.begin(), blocks.end());
    EXPECT_EQ(next_work_bits(blocks), 26U);
    EXPECT_EQ(next_work_bits(std::span<const Block>(blocks).subspan(2)), 24U);
}

TEST(Keep, NamesAndSecondsAgree) {
    EXPECT_EQ(keep_duration_choices(), "5m 10m 1h 2h 12h 1d 2d 3d 7d 14d 28d 1mo 2mo 3mo 4mo 5mo 6mo 10mo 12mo 2y");
    EXPECT_EQ(parse_keep_duration(" 12MO\n"), (KeepDuration{"12mo", 31'536'000}));
    EXPECT_FALSE(parse_keep_duration("30d"));
    EXPECT_EQ(keep_duration_name(2'592'000), "1mo");
    EXPECT_FALSE(keep_duration_name(2'592'001));
}

TEST(Keep, SnapsToTheNearestAllowedDuration) {
    EXPECT_EQ(snap_keep_secs(false, 0), 300U);
    EXPECT_EQ(snap_keep_secs(false, 450), 300U);
    EXPECT_EQ(snap_keep_secs(false, 451), 600U);
    EXPECT_EQ(snap_keep_secs(false, UINT64_MAX), 63'072'000U);
    EXPECT_EQ(snap_keep_secs(true, 2'592'000), 2'419'200U);
}

TEST(Fee, ParsesCoinsAndBaseUnits) {
    constexpr std::string_view NUMBER = "fee must be a number";
    constexpr std::string_view ABOVE = "fee cannot go above 1 KOV";
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"0", "0"},
        {"1", "100000000"},
        {"+2", "2"},
        {"100000000", "100000000"},
        {"100000001", ABOVE},
        {" 0.5\t", "50000000"},
        {"1.", "100000000"},
        {"0.00000001", "1"},
        {"1.00000001", ABOVE},
        {"0.000000001", "fee has too many decimals"},
        {"184467440737.09551615", ABOVE},
        {"184467440737.09551616", "fee is too large"},
        {" ", "fee is empty"},
        {".5", NUMBER},
        {"1.2.345678901", NUMBER},
        {"-1", NUMBER},
        {"+", NUMBER},
        {"++1", NUMBER},
        {"0.+5", NUMBER},
        {"18446744073709551616", NUMBER},
    };
    for (const auto& [text, expected] : cases) {
        const Result<uint64_t> amount = parse_fee_amount(text);
        EXPECT_EQ(amount ? std::to_string(*amount) : amount.error().message(), expected) << text;
    }
}

TEST(Fee, IsShownInCoins) {
    EXPECT_EQ(format_fee_amount(0), "free");
    EXPECT_EQ(format_fee_amount(1), "0.00000001 KOV");
    EXPECT_EQ(format_fee_amount(12'345'000), "0.12345 KOV");
    EXPECT_EQ(format_fee_amount(100'000'000), "1 KOV");
    EXPECT_EQ(format_fee_amount(250'000'000), "1 KOV");
}

}  // namespace
}  // namespace kov::types
