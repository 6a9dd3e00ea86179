#include "net/link.h"

#include <gtest/gtest.h>

#include <future>

#include "base/hex.h"
#include "base/thread.h"
#include "support/fakes.h"
#include "support/loopback.h"
#include "support/results.h"

namespace kov::net {
namespace {

using namespace std::chrono_literals;
using platform::TcpStream;
using test::must;
using test::outcome;

Bytes record(LinkCipherState& state, uint8_t flag, std::string_view data) {
    Bytes sealed;
    seal_link_record(state, flag, bytes_of(data), sealed);
    return sealed;
}

TEST(Link, CarriesMessagesOfEverySizeAcrossAChangeOfKey) {
    test::LinkPair link = test::linked_pair();
    const Bytes noise = test::SeededRandom(1).bytes(MAX_LINK_MESSAGE_BYTES + 1);
    EXPECT_EQ(outcome(send_link_message(link.caller, noise)), "message too large");

    const std::pair<size_t, uint64_t> sizes_and_counters[] = {{0, 1},           {16'384, 2},        {16'385, 4},
                                                              {8'388'608, 516}, {8'388'607, 1'028}, {1, 1'029}};
    for (const auto& [size, counter] : sizes_and_counters) {
        const ByteView message = ByteView(noise).first(size);
        const std::jthread sender([&] { must(send_link_message(link.caller, message)); });
        EXPECT_TRUE(bytes_equal(must(recv_link_message(link.answerer)), message)) << size;
        EXPECT_EQ(link.answerer.recv.counter, counter);
    }
}

TEST(Link, KeepsOnlyTheFrontOfAMessageWhenAsked) {
    test::LinkPair link = test::linked_pair();
    const Bytes noise = test::SeededRandom(2).bytes(40'000);
    for (const auto& [size, keep] : {std::pair<size_t, size_t>{100, 10}, {40'000, 10}, {40'000, 20'000}, {5, 10}}) {
        const std::jthread sender(
            [&, message = ByteView(noise).first(size)] { must(send_link_message(link.caller, message)); });
        EXPECT_TRUE(
            bytes_equal(must(recv_link_message(link.answerer, keep)), ByteView(noise).first(std::min(size, keep))));
    }
}

TEST(Link, RefusesRecordsThatNoSenderMakes) {
    using Forge = Bytes (*)(LinkCipherState&);
    const std::pair<Forge, std::string_view> cases[] = {
        {[](auto&) { return Bytes{0, 0, 0, 16}; }, "record size"},
        {[](auto&) { return to_bytes(be_bytes<uint32_t>(16'402)); }, "record size"},
        {[](auto& state) { return record(state, 0, ""); }, "record size"},
        {[](auto& state) { return record(state, 2, "x"); }, "bad record flag"},
        {[](auto& state) { return record(state, 0, "cut short"); }, "io: failed to fill whole buffer"},
        {[](auto& state) {
             Bytes changed = record(state, 1, "x");
             changed[5] ^= 1;
             return changed;
         },
         "record did not open"},
        {[](auto& state) {
             const Bytes replayed = record(state, 0, "x");
             return concat(replayed, replayed);
         },
         "record did not open"},
        {[](auto& state) {
             const Bytes overtaken = record(state, 1, "x");
             return concat(record(state, 1, "y"), overtaken);
         },
         "record did not open"},
        {[](auto& state) {
             Bytes endless;
             for (int i = 0; i < 512; ++i) seal_link_record(state, 0, Bytes(MAX_RECORD_DATA_BYTES), endless);
             return concat(endless, record(state, 1, "x"));
         },
         "message too large"},
    };
    for (const auto& [forge, refusal] : cases) {
        test::LinkPair link = test::linked_pair();
        const std::jthread sender([&, wire = forge(link.caller.send)] {
            must(link.caller.socket.write_all(wire));
            link.caller.socket.shut_down();
        });
        EXPECT_EQ(outcome(recv_link_message(link.answerer)), refusal);
    }
}

TEST(Link, ATrickledMessageRunsOutOfTime) {
    test::LinkPair link = test::linked_pair();
    link.answerer.read_limit = 200ms;
    const std::jthread trickle([&](const std::stop_token& stop) {
        while (sleep_unless_stopped(stop, 5ms)) must(link.caller.socket.write_all(record(link.caller.send, 0, "x")));
    });
    EXPECT_TRUE(outcome(recv_link_message(link.answerer)).starts_with("io: "));
}

class Handshake : public testing::Test {
protected:
    /// How the next handshake ended for the listener.
    std::string answerer_outcome() {
        const std::string text = accepted.get_future().get();
        const std::scoped_lock guard(mutex);
        accepted = {};
        return text;
    }

    Result<LinkSession> call(Unpinned unpinned) { return connect_link(listener.address(), 60s, unpinned, caller); }

    LinkContext caller;
    LinkContext answerer;
    std::mutex mutex;
    std::promise<std::string> accepted;
    const test::Loopback listener{[this](TcpStream socket, const std::stop_token& stop) {
        const auto link = accept_link(std::move(socket), answerer, answerer.allow, stop);
        const std::scoped_lock guard(mutex);
        accepted.set_value(link ? to_hex(link->peer_id) : link.error().message());
    }};
};

TEST_F(Handshake, ProvesBothIdentitiesAndPinsOnlyWhenAsked) {
    EXPECT_EQ(must(call(Unpinned::Allow)).peer_id, answerer.identity.id);
    EXPECT_EQ(answerer_outcome(), to_hex(caller.identity.id));
    EXPECT_EQ(caller.pins.pinned_link_id_count(), 0U);

    EXPECT_EQ(
        outcome(call(Unpinned::Refuse)),
        fmt::format("pin {0} first. Compare the link id, then net-link --peer {0} --id <id>", listener.address()));
    EXPECT_EQ(answerer_outcome(), "io: failed to fill whole buffer");

    for (const Unpinned unpinned : {Unpinned::Pin, Unpinned::Refuse}) {
        must(call(unpinned));
        EXPECT_EQ(answerer_outcome(), to_hex(caller.identity.id));
        EXPECT_EQ(caller.pins.pinned_link_id(listener.address()), answerer.identity.id);
    }
}

TEST_F(Handshake, AWrongPinIsRefusedBeforeTheCallerShowsItsKey) {
    must(caller.pins.save(listener.address(), caller.identity.id));
    EXPECT_EQ(outcome(call(Unpinned::Allow)),
              fmt::format("link: the key this peer shows ({}) is not the one saved for it ({}). Refused.",
                          to_hex(answerer.identity.id), to_hex(caller.identity.id)));
    EXPECT_EQ(answerer_outcome(), "io: failed to fill whole buffer");
}

TEST_F(Handshake, NeitherSideCanBorrowAPublicKey) {
    const LinkIdentity victim = random_link_identity();
    for (LinkContext* impostor : {&caller, &answerer}) {
        const auto own_key = std::exchange(impostor->identity.public_key, victim.public_key);
        EXPECT_FALSE(call(Unpinned::Pin));
        EXPECT_EQ(answerer_outcome(),
                  impostor == &caller ? "io: failed to fill whole buffer" : "handshake record did not open");
        EXPECT_EQ(caller.pins.pinned_link_id_count(), 0U);
        impostor->identity.public_key = own_key;
    }
}

TEST_F(Handshake, RefusesAnotherNetworkAndAKeyThatIsNotAllowed) {
    caller.net = types::ChainNet::Testnet;
    EXPECT_FALSE(call(Unpinned::Pin));
    EXPECT_EQ(answerer_outcome(), "not a KOV link");

    answerer.net = types::ChainNet::Testnet;
    answerer.allow.ids = {answerer.identity.id};
    EXPECT_FALSE(call(Unpinned::Pin));
    EXPECT_EQ(answerer_outcome(), "this key may not open a link here");

    answerer.allow.ids.push_back(caller.identity.id);
    EXPECT_TRUE(call(Unpinned::Pin));
    EXPECT_EQ(answerer_outcome(), to_hex(caller.identity.id));
}

TEST_F(Handshake, BoundsAFrameBeforeReadingIt) {
    const std::pair<Bytes, std::string_view> cases[] = {
        {to_bytes(be_bytes<uint32_t>(0)), "handshake message size"},
        {to_bytes(be_bytes<uint32_t>(16'385)), "handshake message size"},
        {concat(be_bytes<uint32_t>(16'384), bytes_of("KOVLINK1"), Bytes(16'376)), "not a KOV link"},
    };
    for (const auto& [wire, refusal] : cases) {
        TcpStream socket = listener.dial();
        must(socket.write_all(wire));
        EXPECT_EQ(answerer_outcome(), refusal);
    }
}

}  // namespace
}  // namespace kov::net
