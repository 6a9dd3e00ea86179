#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hash/blake2s.h"
#include "machine.h"
#include "node/governance/auto_sense.h"
#include "node/governance/media_fees.h"
#include "node/governance/traffic_schedule.h"
#include "node/store/schedule_files.h"
#include "support/data.h"
#include "types/authority_seal.h"

namespace kov::node {
namespace {

using namespace test;
using types::MediaKind;
using types::TrafficLive;
using types::TrafficSchedule;

struct Node {
    explicit Node(std::uint8_t number) : machine(number), authority(machine.open(chain)) {}

    Governor at(std::uint64_t height) { return {authority, chain, height}; }
    const Path& data() const { return machine.folder.path(); }
    std::string accept(const TrafficSchedule& schedule) const {
        return outcome(accept_traffic_schedule(data(), schedule, chain.sealers()));
    }
    std::uint32_t spends_at(std::uint64_t height) { return must(effective_traffic_caps(at(height))).spend_txs; }
    Result<TrafficSchedule> set_spends(std::uint64_t height, std::uint32_t spends) {
        return change_traffic_schedule(at(height), {.spend_txs = spends});
    }

    ChainView chain = chain_of_two_sealers();
    Machine machine;
    Authority authority;
};

/// A change by any sealer to any schedule, such as no honest node would seal.
TrafficSchedule forged(std::uint8_t signer, TrafficSchedule schedule) {
    schedule.signer_id = sealer(signer).id();
    schedule.seal = {1};
    schedule.seal = sealer(signer).seal(*types::traffic_schedule_seal_digest(schedule));
    return schedule;
}

TEST(TrafficSchedule, ARaiseWaitsSixtyFourHeightsAndACutOne) {
    Node node(1);
    EXPECT_EQ(must(load_traffic_schedule(node.at(0))).authority_id, sealer(1).id());
    EXPECT_EQ(outcome(node.set_spends(100, 0)), "spends per block must be 1..=1048576");
    EXPECT_FALSE(platform::path_exists(node.data() / "traffic-caps.json"));

    must(node.set_spends(99, 30));
    must(node.set_spends(100, 20));
    EXPECT_EQ(node.spends_at(163), 8u);
    EXPECT_EQ(read_traffic_caps(node.data()).spend_txs, 8u);
    EXPECT_EQ(node.spends_at(164), 20u);
    EXPECT_EQ(read_traffic_caps(node.data()).spend_txs, 20u);

    EXPECT_EQ(must(node.set_spends(170, 10)).pending->activate_at, 171u);
    // The cut is due but not yet in the file, and it is what the next change is measured against.
    const TrafficSchedule raised = must(node.set_spends(171, 15));
    EXPECT_EQ(raised.live.spend_txs, 10u);
    EXPECT_EQ(raised.pending->activate_at, 235u);
    EXPECT_EQ(must(node.set_spends(UINT64_MAX, 99)).pending->activate_at, UINT64_MAX);
}

TEST(TrafficSchedule, AFileThatWasTamperedWithIsRefused) {
    Node node(1);
    TrafficSchedule schedule = must(node.set_spends(1, 4));
    const auto load = [&] {
        must(save_traffic_schedule(node.data(), schedule));
        return outcome(load_traffic_schedule(node.at(1)));
    };
    schedule.pending->live.spend_txs = 5;
    EXPECT_EQ(load(), "verify failed");
    schedule.seal = {};
    EXPECT_EQ(load(), "ok");
    schedule.authority_id = sealer(2).id();
    EXPECT_EQ(load(), "traffic-caps.json authority does not match this node");

    must(platform::write_file_atomic(node.data() / "traffic-caps.json", "[1"));
    EXPECT_THAT(outcome(load_traffic_schedule(node.at(1))), testing::StartsWith("traffic-caps.json is damaged: "));
    EXPECT_EQ(read_traffic_caps(node.data()), TrafficLive{});
}

TEST(TrafficSchedule, AnotherLiveSealerMayCutButNotRaise) {
    Node stamp(1), other(2), stranger(3);
    const TrafficSchedule raise = must(stamp.set_spends(10, 20));
    EXPECT_EQ(other.accept(raise), "ok");
    EXPECT_EQ(stranger.accept(raise), "ok");

    EXPECT_EQ(outcome(other.set_spends(80, 21)), "only the schedule stamp can raise traffic caps");
    EXPECT_EQ(outcome(stranger.set_spends(80, 12)), "only a live sealer can cut traffic caps");
    EXPECT_EQ(must(auto_sense_traffic_caps(other.at(80), {.spends = 20})), std::nullopt);
    EXPECT_EQ(stamp.accept(must(other.set_spends(80, 12))), "ok");
    EXPECT_EQ(stamp.spends_at(80), 20u);
    EXPECT_EQ(stamp.spends_at(81), 12u);

    EXPECT_EQ(stamp.accept(raise), "ok");
    EXPECT_EQ(stamp.spends_at(999), 12u);
}

TEST(TrafficSchedule, APeerCannotTakeItOverOrSlipInCapsThatNoSealCovers) {
    Node node(1), peer(2), stranger(3);
    EXPECT_EQ(node.accept(must(stranger.set_spends(1, 1))), "only a live sealer can cut traffic caps");
    EXPECT_EQ(node.accept({}), "ok");
    EXPECT_FALSE(platform::path_exists(node.data() / "traffic-caps.json"));

    TrafficSchedule ours = must(node.set_spends(10, 9));
    EXPECT_EQ(node.accept(must(peer.set_spends(20, 1))), "traffic cap seal is not the schedule stamp");

    TrafficSchedule disguised = ours;
    disguised.live.spend_txs = 1'000;
    disguised.pending->live.spend_txs = 999;
    EXPECT_EQ(node.accept(forged(2, disguised)), "only the schedule stamp can raise traffic caps");
    disguised.pending.reset();
    EXPECT_EQ(node.accept(forged(2, disguised)), "only the schedule stamp can raise traffic caps");
    EXPECT_EQ(must(load_traffic_schedule(node.at(10))), ours);

    ours.live.spend_txs = 1;
    EXPECT_EQ(stranger.accept(ours), "traffic cap seal is not the schedule stamp");
    must(platform::remove_file(stranger.data() / "traffic-caps.json"));
    EXPECT_EQ(stranger.accept(ours), "ok");
    EXPECT_EQ(stranger.spends_at(73), 8u);
    EXPECT_EQ(stranger.spends_at(74), 9u);
}

TEST(AutoSense, StepsByAQuarterBetweenTheLaunchAndTheHardCaps) {
    const auto spends = [](std::uint32_t cap, std::size_t waiting) {
        return suggest_traffic_caps({.spend_txs = cap}, {.spends = waiting}).spend_txs;
    };
    EXPECT_EQ(spends(100, 80), 125u);
    EXPECT_EQ(spends(100, 79), 100u);
    EXPECT_EQ(spends(100, 16), 100u);
    EXPECT_EQ(spends(100, 15), 75u);
    EXPECT_EQ(spends(9, 0), 8u);
    EXPECT_EQ(spends(4, 0), 4u);
    EXPECT_EQ(spends(1, 1), 8u);
    EXPECT_EQ(suggest_traffic_caps({.text_batch = 30'000, .packs_per_stamp = 4'000}, {.texts = 4'000}),
              (TrafficLive{.text_batch = 22'500, .packs_per_stamp = 4'096}));
}

TEST(AutoSense, ActsOnlyWhenOnAndNoChangeWaits) {
    Node node(1);
    const auto sense = [&](std::uint64_t height) {
        return must(auto_sense_traffic_caps(node.at(height), {.spends = 50}));
    };
    must(set_traffic_auto_sense(node.at(1), false));
    EXPECT_EQ(sense(1), std::nullopt);
    must(set_traffic_auto_sense(node.at(1), true));
    EXPECT_EQ(sense(1).value().pending->live.spend_txs, 10u);
    EXPECT_EQ(sense(64), std::nullopt);
    EXPECT_EQ(sense(65).value().pending->live.spend_txs, 12u);
}

TEST(MediaFees, FollowTheSameDelaysAndBelongToTheirOwnFolder) {
    Node node(1);
    const auto picture_fee = [&](std::uint64_t height) {
        return must(media_fee_for_class(node.at(height), MediaKind::Picture));
    };
    EXPECT_EQ(outcome(change_media_fee_schedule(node.at(10), {100'000'000, 100'000'001, 100'000'001})),
              "picture fee cannot go above 1 KOV");
    EXPECT_EQ(picture_fee(10), 0u);

    const types::MediaFeeSchedule raised = must(change_media_fee_schedule(node.at(10), {1, 2, 3}));
    const Bytes sealed =
        concat(bytes_of("kov.media.fee.v1"), sealer(1).id(), unhex("0a00000000000000"), bytes_of("set"),
               unhex("0100000000000000"
                     "0200000000000000"
                     "0300000000000000"
                     "4a00000000000000"));
    const types::Digest digest = hash::blake2s(sealed);
    EXPECT_EQ(must(types::verify_authority_seal(digest, raised.seal, {})), sealer(1).id());
    EXPECT_EQ(picture_fee(73), 0u);
    EXPECT_EQ(picture_fee(74), 2u);
    EXPECT_EQ(read_media_fee_schedule(node.data()), (types::MediaRates{1, 2, 3}));
    EXPECT_EQ(must(change_media_fee_schedule(node.at(80), {1, 0, 3})).pending->activate_at, 81u);

    Node other(2);
    must(save_media_fee_schedule(other.data(), raised));
    EXPECT_EQ(outcome(load_media_fee_schedule(other.at(0))), "media-fees.json authority does not match this node");
}

}  // namespace
}  // namespace kov::node
