#include "node/consensus/emission.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "node/consensus/limits.h"
#include "support/blocks.h"
#include "support/results.h"

namespace kov::node {
namespace {

using test::outcome;
using types::TrafficLive;

TEST(Emission, ChangesExactlyAtTheEraBoundaries) {
    const struct {
        std::uint64_t last_index, amount, next_amount;
    } boundaries[] = {
        {10'519'199, 500'000'000, 250'000'000}, {21'038'399, 250'000'000, 125'000'000},
        {31'557'599, 125'000'000, 50'000'000},  {42'076'799, 50'000'000, 25'000'000},
        {52'595'999, 25'000'000, 95'000'000},   {105'191'999, 95'000'000, 47'500'000},
        {157'787'999, 47'500'000, 23'750'000},  {UINT64_MAX - 1, 23'750'000, 23'750'000},
    };
    for (const auto& [last_index, amount, next_amount] : boundaries) {
        EXPECT_EQ(split_mint(last_index, false).miner, amount) << last_index;
        EXPECT_EQ(split_mint(last_index + 1, false).miner, next_amount) << last_index;
    }
    EXPECT_EQ(split_mint(0, false).host, 0u);
    EXPECT_EQ(split_mint(0, true).miner, 250'000'000u);
    EXPECT_EQ(split_mint(0, true).host, 250'000'000u);
}

TEST(Emission, ThePayoutIdIsThatOfAnotherBlake2s) {
    EXPECT_EQ(to_hex(payout_id_of_owner(filled_with(7))),
              "6e97d33c4d30a40557444855ed970e943924447cbbf8e0a6e513268b37c502c9");
}

TEST(Limits, EachCapHasItsRange) {
    const struct {
        std::uint32_t TrafficLive::* cap;
        std::uint32_t value;
        std::string_view verdict;
    } cases[] = {
        {&TrafficLive::text_batch, 65'537, "text batch must be 1..=65536"},
        {&TrafficLive::spend_txs, 0, "spends per block must be 1..=1048576"},
        {&TrafficLive::batch_bytes, 0, "batch bytes must be 1..=4294967295"},
        {&TrafficLive::body_max, 2'199'999, "body max must be 2200000..=2147745792"},
        {&TrafficLive::packs_per_stamp, 4'097, "packs per stamp must be 1..=4096"},
        {&TrafficLive::picture_plain, 32'767, "picture must be 32768..=52428800 bytes"},
        {&TrafficLive::video_plain, 2'097'151, "video must be 2097152..=2147483648 bytes"},
        {&TrafficLive::body_max, 3'407'871, "picture needs a larger body_max"},
        {&TrafficLive::body_max, 3'407'872, "ok"},
        {&TrafficLive::video_plain, 3'737'857, "video needs a larger body_max"},
        {&TrafficLive::video_plain, 3'737'856, "ok"},
    };
    for (const auto& [cap, value, verdict] : cases) {
        TrafficLive caps;
        caps.*cap = value;
        EXPECT_EQ(outcome(check_traffic_live_limits(caps)), verdict) << value;
    }
    EXPECT_EQ(outcome(check_traffic_live_limits(HARD_TRAFFIC_CAPS)), "ok");
}

TEST(Limits, ALongTextPaysAsAPictureOrAVideo) {
    const auto class_of = [](std::size_t size, types::MediaKind media = types::MediaKind::Text) {
        types::SealedText text;
        text.enc.ciphertext.resize(size);
        text.media = media;
        return json::name_of(media_class(text));
    };
    EXPECT_EQ(class_of(84'031), "text");
    EXPECT_EQ(class_of(84'032), "picture");
    EXPECT_EQ(class_of(2'148'415), "picture");
    EXPECT_EQ(class_of(2'148'416), "video");
    EXPECT_EQ(class_of(2'148'416, types::MediaKind::Picture), "picture");
}

}  // namespace
}  // namespace kov::node
