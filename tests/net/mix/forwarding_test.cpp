#include <gmock/gmock.h>

#include <thread>

#include "base/json/json.h"
#include "net/mix/directory.h"
#include "net/mix/hop_service.h"
#include "net/mix/sealed_texts.h"
#include "net/mix/sender.h"
#include "net/peer_test.h"
#include "support/data.h"
#include "support/mix_samples.h"

namespace kov::net {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Only a failing test waits to the end.
template <class Condition>
[[nodiscard]] bool eventually(const Condition& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return condition();
}

/// Gathers what other threads hand it.
class Inbox {
public:
    void add(Bytes message) {
        const std::scoped_lock guard(mutex_);
        messages_.push_back(std::move(message));
    }
    std::vector<Bytes> messages() const {
        const std::scoped_lock guard(mutex_);
        return messages_;
    }
    [[nodiscard]] bool gets(size_t count) const {
        return eventually([&] { return messages().size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<Bytes> messages_;
};

/// Answers as a hop does, and only notes what comes.
struct Recorder {
    void serve(platform::TcpStream socket, const std::stop_token& stop) {
        {
            auto link = accept_link(std::move(socket), context, {}, stop);
            if (!link) return;
            ++opened;
            const std::stop_callback on_stop(stop, [&] { link->socket.shut_down(); });
            while (auto message = recv_link_message(*link)) {
                inbox.add(to_bytes(*message));
                if (hangs_up) break;
            }
        }
        ++closed;
    }

    const bool hangs_up = false;
    const LinkContext context{};
    Inbox inbox{};
    std::atomic<int> opened = 0;
    std::atomic<int> closed = 0;
    const test::Loopback listener{ConnectionHandler(std::bind_front(&Recorder::serve, this))};
    const std::string address = listener.address();
};

/// Takes connections and never says a word.
struct SilentPort {
    const platform::TcpListener listener = must(platform::TcpListener::bind("127.0.0.1:0"));
    const std::string address = listener.local_address().text();
};

MixPacket numbered(uint8_t number) {
    return {number};
}

std::vector<int> numbers(const Inbox& inbox) {
    std::vector<int> list;
    for (const Bytes& packet : inbox.messages()) list.push_back(packet.front());
    return list;
}

TEST(MixDelayQueue, GivesPacketsWhenTheyAreDueAndDropsWhatDoesNotFit) {
    MixDelayQueue queue(4);
    const auto start = std::chrono::steady_clock::now();
    for (const auto& [name, hold] : {std::pair{"never", 600'000}, {"a", 0}, {"b", 0}, {"held", 30}, {"dropped", 0}}) {
        queue.schedule_mix_packet({name, MixHold(hold), {}});
    }
    for (const char* name : {"a", "b", "held"}) EXPECT_EQ(queue.take_due({})->address, name);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);

    std::atomic<bool> overtaken = false;
    const std::jthread flusher([&](const std::stop_token& stop) {
        while (const auto due = queue.take_due(stop)) overtaken = due->address == "late";
    });
    queue.schedule_mix_packet({"late", MixHold(5), {}});
    EXPECT_TRUE(eventually([&] { return overtaken.load(); }));
}

class MixForwarding : public testing::Test {
protected:
    LinkContext context;
    Recorder next;
};

TEST_F(MixForwarding, ALinkChecksAPinAndSavesNone) {
    EXPECT_TRUE(MixLink(next.address, context).send_mix_packet({}));
    EXPECT_THAT(context.pins.pinned_link_ids(), IsEmpty());
    must(context.pins.save(next.address, filled_with<LinkId>(1)));
    EXPECT_FALSE(MixLink(next.address, context).send_mix_packet({}));
}

TEST_F(MixForwarding, NoPacketIsLostToALinkThatTheHopHasClosed) {
    Recorder curt{.hangs_up = true};
    MixLink link(curt.address, context);
    for (const uint8_t number : {1, 2}) {
        EXPECT_TRUE(link.send_mix_packet(numbered(number)));
        ASSERT_TRUE(eventually([&] { return curt.closed == number; }));
    }
    EXPECT_THAT(numbers(curt.inbox), ElementsAre(1, 2));
}

TEST_F(MixForwarding, SilentAddressesHoldUpNothingAndCrowdOutNoLink) {
    const SilentPort first, second, third;
    MixLinkPool pool(context, {.dials = 2, .waiting_per_address = 3});
    EXPECT_TRUE(pool.send(first.address, {}));
    for (const uint8_t number : {1, 2}) EXPECT_TRUE(pool.send(next.address, numbered(number)));
    ASSERT_TRUE(next.inbox.gets(2));

    // The first dial still hangs, or there would be room for a third.
    EXPECT_TRUE(pool.send(second.address, {}));
    EXPECT_FALSE(pool.send(third.address, {}));
    int taken = 0;
    for (int attempt = 0; attempt < 10; ++attempt) taken += pool.send(first.address, {});
    EXPECT_LE(taken, 3);

    EXPECT_TRUE(pool.send(next.address, numbered(3)));
    ASSERT_TRUE(next.inbox.gets(3));
    EXPECT_THAT(numbers(next.inbox), ElementsAre(1, 2, 3));
    EXPECT_EQ(next.opened, 1);
}

TEST_F(MixForwarding, AFailedAddressIsPassedOverForAWhile) {
    std::atomic<int> dials = 0;
    const test::Loopback rude([&](platform::TcpStream, const std::stop_token&) { ++dials; });
    MixLinkPool pool(context, {.waiting_per_address = SIZE_MAX, .pause = 500ms});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] {
        pool.send(rude.address(), {});
        return dials >= 2;
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(MixForwarding, IdleLinksAreClosedAndOpenedAgain) {
    MixLinkPool pool(context, {.idle = 10ms});
    for (const int round : {1, 2}) {
        EXPECT_TRUE(pool.send(next.address, {}));
        ASSERT_TRUE(eventually([&] { return next.closed == round; }));
    }
    EXPECT_EQ(next.inbox.messages().size(), 2u);
}

TEST_F(MixForwarding, AFullPoolClosesItsStalestLink) {
    Recorder newer;
    MixLinkPool pool(context, {.links = 1, .idle = 1h});
    for (int packet = 0; packet < 2; ++packet) pool.send(next.address, {});
    ASSERT_TRUE(next.inbox.gets(2));
    pool.send(newer.address, {});
    EXPECT_TRUE(eventually([&] { return next.closed == 1; }));
    EXPECT_TRUE(newer.inbox.gets(1));
    EXPECT_EQ(newer.closed, 0);
}

TEST_F(MixForwarding, TheSenderFollowsItsCellsWithCoverOfTheSameSize) {
    const std::vector<MixCell> cells = must(cut_mix_message(test::counting_bytes(2'000)));
    must(send_mix_cells(test::mix_route(next.address), cells, {.interval_ms = 20, .mean_delay_ms = 10}, context));
    ASSERT_TRUE(eventually([&] { return next.closed == 1; }));

    const std::vector<Bytes> packets = next.inbox.messages();
    ASSERT_GT(packets.size(), cells.size());
    for (size_t index = 0; index < packets.size(); ++index) {
        ASSERT_EQ(packets[index].size(), 4'648u);
        auto packet = to_array<MIX_PACKET_BYTES>(packets[index]);
        for (const uint8_t hop : {1, 2, 3}) {
            packet = next_mix_packet(must(open_mix_slot(test::mix_ring(hop), packet)).keys, packet);
        }
        const auto cell = to_array<MIX_CELL_BYTES>(ByteView(packet).last(MIX_CELL_BYTES));
        EXPECT_TRUE(index < cells.size() ? cell == cells[index] : is_intact_cell(cell) && is_cover_cell(cell)) << index;
    }
}

class MixHops : public testing::Test {
protected:
    std::unique_ptr<MixHopService> start(uint8_t ring, std::optional<Path> data = std::nullopt) {
        const auto on_exit = [this](Bytes message) { delivered.add(std::move(message)); };
        return must(MixHopService::start("127.0.0.1:0", test::mix_ring(ring), {on_exit, std::move(data), context}));
    }

    void advertise(uint32_t ring) {
        const MixHopAd ad = test::mix_ad({.key = ring, .until = now + 600, .addr = route[ring - 1].addr});
        must(add_to_mix_directory(folder.path(), {ad}, now, IfUnreadable::Fail));
    }

    LinkContext context;
    Inbox delivered;
    const test::TempFolder folder;
    const std::unique_ptr<MixHopService> entry = start(1, folder.path()), middle = start(2), exit = start(3);
    const MixRoute route = test::mix_route(entry->bound_address(), middle->bound_address(), exit->bound_address());
    const UnixTime now = platform::unix_now();
};

TEST_F(MixHops, RefusalsLeaveTheLinkOpenAndAreCounted) {
    const MixCell cell = must(cut_mix_message(bytes_of("abc"))).front();
    const MixPacket cover = must(build_mix_packet(route, {}, make_cover_cell()));
    const MixPacket real = must(build_mix_packet(route, {}, cell));
    const Bytes too_long = concat(must(build_mix_packet(route, {}, cell)), Bytes(40'000));

    LinkSession link = must(connect_link(entry->bound_address(), 60s, Unpinned::Allow, context));
    for (const ByteView packet : std::initializer_list<ByteView>{too_long, cover, cover, ByteView(), real}) {
        must(send_link_message(link, packet));
    }
    ASSERT_TRUE(delivered.gets(1));
    EXPECT_EQ(text_of(delivered.messages().front()), "abc");
    EXPECT_EQ(entry->counters().refused, 3u);
    EXPECT_EQ(entry->counters().forwarded, 2u);
    EXPECT_EQ(middle->counters().forwarded, 2u);
    EXPECT_EQ(exit->counters().cover_dropped, 1u);
    EXPECT_EQ(exit->counters().delivered, 1u);
}

TEST_F(MixHops, CoverFlowsOnceTheDirectoryGivesARouteAndNeverStartsAtItsMaker) {
    for (const uint32_t ring : {1, 2, 3}) advertise(ring);
    EXPECT_TRUE(eventually([&] {
        return entry->counters().cover_dropped + middle->counters().cover_dropped + exit->counters().cover_dropped > 0;
    }));
    EXPECT_GT(entry->counters().hop_cover, 0u);
    EXPECT_THAT(delivered.messages(), IsEmpty());

    MixRoutePicker routes(folder.path());
    must(routes.follow_directory(now));
    for (int turn = 0; turn < 30; ++turn) {
        if (const auto cover = make_hop_cover(routes, route[0].addr, now)) {
            EXPECT_NE(cover->address, route[0].addr);
        }
    }
}

TEST_F(MixHops, SealedTextsGoAsOneListWhenThereIsARouteAndTheyFit) {
    std::vector<std::string> lines;
    const auto send = [&](const std::vector<types::SealedText>& texts) {
        mix_send_sealed_texts(folder.path(), texts, [&](std::string_view line) { lines.emplace_back(line); }, context);
    };
    const std::vector texts{test::sample_text(1), test::sample_text(2)};
    types::SealedText large = texts.front();
    large.enc.ciphertext.resize(MAX_MIX_MESSAGE_BYTES / 2);

    for (const uint32_t ring : {1, 2}) advertise(ring);
    send(texts);
    advertise(3);
    send({});
    send({large});
    EXPECT_THAT(lines, IsEmpty());

    send(texts);
    EXPECT_THAT(lines, ElementsAre("mix queued 2 packet(s) for sealed texts"));
    ASSERT_TRUE(delivered.gets(1));
    EXPECT_EQ(must(json::parse<std::vector<types::SealedText>>(ByteView(delivered.messages().front()))), texts);
}

TEST(MixExit, StoresOnlyBodiesThatTheChainNames) {
    node::ChainView chain = with_mined({}, 1);
    types::Block block = test::next_text_block(chain);
    for (const uint8_t number : {1, 2, 3}) {
        block.texts.push_back(types::sealed_text_without_body(test::sample_text(number)));
    }
    test::extend(chain, block, test::sealer(1));
    TestNode exit;
    exit.take(chain);

    types::SealedText changed = test::sample_text(3);
    changed.enc.ciphertext.front() ^= 1;
    const std::pair<std::string, std::string_view> cases[]{
        {json::to_compact(std::vector{test::sample_text(1), test::sample_text(9)}), "mix: stored 1 sealed text(s)"},
        {json::to_compact(test::sample_text(2)) + " \n", "mix: stored 1 sealed text(s)"},
        {json::to_compact(changed), "mix: sealed text refused: body does not match the sealed entry"},
        {peer_msg_to_json(msg::Texts{{test::sample_text(3)}}),
         "mix: peer message refused (votes and blocks stay off the mix)"},
        {"[]", "mix: 2 bytes arrived"},
        {"", "mix: 0 bytes arrived"},
    };
    for (const auto& [message, line] : cases) EXPECT_EQ(mix_exit_hop_deliver(exit.store, bytes_of(message)), line);
    EXPECT_THAT(exit.store.kept_text_ids(), ElementsAre(test::sample_text(3).bind));
}

}  // namespace
}  // namespace kov::net
