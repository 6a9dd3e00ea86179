#include <gmock/gmock.h>

#include <set>

#include "net/mix/delays.h"
#include "net/mix/relay.h"
#include "platform/whole_file.h"
#include "support/blocks.h"
#include "support/data.h"
#include "support/mix_samples.h"
#include "support/results.h"

namespace kov::net {
namespace {

using namespace std::chrono_literals;
using mix_step::Forward;
using test::counting_bytes;
using test::mix_route;
using test::must;
using test::outcome;

Bytes pinned_packet(std::string_view name) {
    return must(platform::read_file(test::data_path("mix") / name));
}

MixPacket packet_of(const MixCell& cell, const MixRoute& route = mix_route()) {
    return must(build_mix_packet(route, {MixHold(7), MixHold(9), MixHold(0)}, cell));
}

MixCell data_cell() {
    return must(cut_mix_message(bytes_of("abc"))).front();
}

Forward forward(MixRelay& hop, ByteView packet) {
    return std::get<Forward>(must(hop.process(packet)));
}

class MixRelays : public testing::Test {
protected:
    Result<MixStep> carry(ByteView packet) {
        return exit.process(forward(middle, forward(entry, packet).packet).packet);
    }

    MixRelay entry{test::mix_ring(1)};
    MixRelay middle{test::mix_ring(2)};
    MixRelay exit{test::mix_ring(3)};
};

TEST(MixCell, MessagesAreCutAtTheCellSize) {
    for (const auto& [size, count] : {std::pair<size_t, size_t>{1, 1}, {993, 1}, {994, 2}, {254'208, 256}}) {
        EXPECT_EQ(must(cut_mix_message(Bytes(size))).size(), count) << size;
    }
    EXPECT_EQ(outcome(cut_mix_message({})), "empty message");
    EXPECT_EQ(outcome(cut_mix_message(Bytes(254'209))), "message too large for the mix (254209 bytes, limit 254208)");
}

TEST(MixCell, HasItsLayoutAndARandomTail) {
    const MixCell data = data_cell();
    EXPECT_EQ(to_hex(ByteView(data).first(17)), std::string(32, '0') + "01");
    EXPECT_EQ(to_hex(ByteView(data).subspan(25, 9)), "000000010003616263");
    EXPECT_FALSE(all_zero(ByteView(data).last(16)));

    const MixCell cover = make_cover_cell();
    EXPECT_EQ(to_hex(ByteView(cover).first(31)), std::string(54, '0') + "00010000");
    EXPECT_FALSE(all_zero(ByteView(cover).last(16)));
}

TEST(MixCell, MalformedOnesHoldNoFragment) {
    // The marker, the index, the count (twice) and the length, each just out of range.
    const std::pair<size_t, std::string_view> changes[]{
        {16, "02"}, {25, "0001"}, {27, "0000"}, {27, "0101"}, {29, "03e2"}};
    for (const auto& [offset, bytes] : changes) {
        MixCell cell = data_cell();
        copy_bytes(ByteSpan(cell).subspan(offset), test::unhex(bytes));
        EXPECT_FALSE(read_mix_fragment(cell)) << offset << " " << bytes;
    }
}

TEST_F(MixRelays, CarryAPacketThatWasBuiltElsewhere) {
    const Forward first = forward(entry, pinned_packet("abc.packet"));
    EXPECT_EQ(first.address, "middle:2");
    EXPECT_EQ(first.hold, 300ms);
    const Forward second = forward(middle, first.packet);
    EXPECT_EQ(second.address, "exit:3");
    EXPECT_EQ(second.hold, 2000ms) << "it asks for 5000";
    EXPECT_EQ(text_of(std::get<mix_step::Deliver>(must(exit.process(second.packet))).message), "abc");
}

TEST_F(MixRelays, DeliverAMessageOnceItsLastCellComesAndDropCover) {
    const Bytes message = counting_bytes(2'500);
    const std::vector<MixCell> cells = must(cut_mix_message(message));
    EXPECT_TRUE(std::holds_alternative<mix_step::Nothing>(must(carry(packet_of(cells[2])))));
    EXPECT_TRUE(std::holds_alternative<mix_step::DropCover>(must(carry(packet_of(make_cover_cell())))));
    EXPECT_TRUE(std::holds_alternative<mix_step::Nothing>(must(carry(packet_of(cells[0])))));
    EXPECT_EQ(std::get<mix_step::Deliver>(must(carry(packet_of(cells[1])))).message, message);
}

TEST_F(MixRelays, NoRunOfBytesLinksTwoPacketsOrTellsCoverFromData) {
    std::set<uint64_t> runs;
    const MixCell data = data_cell();
    for (const MixCell& cell : {data, data, make_cover_cell()}) {
        const MixPacket first = packet_of(cell);
        const MixPacket second = forward(entry, first).packet;
        for (const MixPacket& packet : {first, second, forward(middle, second).packet}) {
            for (size_t at = 0; at + 8 <= packet.size(); ++at) {
                ASSERT_TRUE(runs.insert(load_le<uint64_t>(ByteView(packet).subspan(at))).second) << at;
            }
        }
    }
}

TEST_F(MixRelays, AChangedBitIsRefusedByTheHopThatOwnsIt) {
    const auto first_refusal = [&](MixPacket packet) -> std::string {
        for (const auto& [name, hop] : {std::pair{"entry", &entry}, {"middle", &middle}, {"exit", &exit}}) {
            const Result<MixStep> step = hop->process(packet);
            if (!step) return fmt::format("{}: {}", name, step.error());
            if (hop != &exit) packet = std::get<Forward>(*step).packet;
        }
        return "delivered";
    };
    const std::pair<size_t, std::string_view> cases[]{
        {0, "entry: not for this hop or damaged"},     {1'119, "entry: not for this hop or damaged"},
        {1'207, "entry: not for this hop or damaged"}, {1'208, "middle: not for this hop or damaged"},
        {3'623, "exit: not for this hop or damaged"},  {3'624, "exit: payload did not check out"},
        {4'647, "exit: payload did not check out"},
    };
    for (const auto& [offset, refusal] : cases) {
        MixPacket packet = packet_of(data_cell());
        packet[offset] ^= 0x80;
        EXPECT_EQ(first_refusal(packet), refusal) << offset;
    }
}

TEST_F(MixRelays, RefuseReplaysEvenWithAnotherPayload) {
    MixPacket packet = packet_of(data_cell());
    forward(entry, packet);
    EXPECT_EQ(outcome(entry.process(packet)), "replayed packet");
    packet.back() ^= 1;
    EXPECT_EQ(outcome(entry.process(packet)), "replayed packet");
}

TEST_F(MixRelays, RefuseWrongSizesAndUnusableRecords) {
    EXPECT_EQ(outcome(entry.process(Bytes(4'647))), "packet size");
    EXPECT_EQ(outcome(entry.process(Bytes(4'649))), "packet size");
    EXPECT_EQ(outcome(entry.process(pinned_packet("overlong-address.packet"))), "route address");
    EXPECT_EQ(outcome(entry.process(packet_of(data_cell(), mix_route("a", "\xff")))), "route address");
    EXPECT_EQ(outcome(entry.process(packet_of(data_cell(), mix_route("a", "")))), "a middle hop has no next address");
}

TEST_F(MixRelays, TheLongestAddressFitsAndTheEntrysDoesNotTravel) {
    const std::string longest(63, 'x');
    const Forward next = forward(entry, packet_of(data_cell(), mix_route(longest + longest, longest)));
    EXPECT_EQ(next.address, longest);
    EXPECT_EQ(next.hold, 7ms);
    EXPECT_EQ(outcome(build_mix_packet(mix_route("a", "b", longest + "x"), {}, data_cell())),
              "hop address is too long");
}

TEST(MixKeyRing, AnOlderKeyStillOpensPacketsButIsNotShown) {
    const MixKeyRing ring = must(mix_key_ring_from_secret(concat(filled_with(9), filled_with(1))));
    EXPECT_EQ(outcome(open_mix_slot(ring, packet_of(data_cell()))), "ok");
    EXPECT_EQ(mix_public_key_hex(ring), mix_public_key_hex(test::mix_ring(9)));
    EXPECT_EQ(ring.ad_seed, test::mix_ring(9).ad_seed);
    EXPECT_EQ(outcome(mix_key_ring_from_secret(Bytes(48))), "mix key is not a mix key");
}

class MixReassemblyTest : public testing::Test {
protected:
    std::string add(uint64_t id, uint16_t index, uint16_t count, std::string_view data) {
        const auto message = table.add({id, index, count, bytes_of(data)}, now);
        return message ? std::string(text_of(*message)) : "waiting";
    }

    MixReassembly table;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(MixReassemblyTest, KeepsTheLaterCopyAndDropsACellOfAnotherCount) {
    EXPECT_EQ(add(1, 1, 2, "old"), "waiting");
    EXPECT_EQ(add(1, 1, 2, "b"), "waiting");
    EXPECT_EQ(add(1, 0, 1, "stray"), "waiting");
    EXPECT_EQ(add(1, 0, 2, "a"), "ab");
    EXPECT_EQ(add(1, 0, 2, "a"), "waiting") << "delivered only once";
}

TEST_F(MixReassemblyTest, AFullTableServesOnlyWhatItHoldsUntilThatExpires) {
    for (uint64_t id = 0; id < 1'024; ++id) add(id, 0, 2, "a");
    now += 119s;
    EXPECT_EQ(add(5'000, 0, 1, "new"), "waiting");
    EXPECT_EQ(add(7, 1, 2, "b"), "ab");
    now += 1s;
    EXPECT_EQ(add(8, 1, 2, "b"), "waiting");
    EXPECT_EQ(add(5'000, 0, 1, "new"), "new");
}

TEST(MixReplayMemory, NeverFillsUpAndAlwaysKnowsAWholeGeneration) {
    constexpr uint32_t GENERATION = 50;
    ReplayMemory memory(GENERATION);
    const auto insert = [&](uint32_t number) { return memory.insert(crypto::sha256(le_bytes(number))); };
    for (uint32_t number = 0; number < 10 * GENERATION; ++number) {
        ASSERT_TRUE(insert(number)) << number;
        ASSERT_FALSE(insert(number)) << number;
        ASSERT_FALSE(insert(number - std::min(number, GENERATION))) << number;
    }
    EXPECT_TRUE(insert(0));
}

TEST(MixDelays, AreExponentialRoundedAndCutOff) {
    EXPECT_EQ(exponential_delay(50, 0), 0ms);
    EXPECT_EQ(exponential_delay(50, 1ull << 63), 35ms) << "50 ln 2 = 34.66";
    EXPECT_EQ(exponential_delay(50, UINT64_MAX), 1'837ms) << "50 ln 2^53 = 1836.84";
    EXPECT_EQ(exponential_delay(UINT32_MAX, UINT64_MAX), 2'000ms);
    EXPECT_EQ(exponential_delay(0, UINT64_MAX), 0ms);
}

}  // namespace
}  // namespace kov::net
