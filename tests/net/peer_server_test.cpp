#include "net/peer_server.h"

#include <future>

#include "base/json/json.h"
#include "net/peer_test.h"
#include "types/authority_seal.h"

namespace kov::net {
namespace {

using PeerServer = PeerTest;

bool is_closed(platform::TcpStream& socket) {
    ByteArray<1> byte;
    const auto got = socket.read_some(byte);
    return got ? *got == 0 : !got.error().timed_out();
}

TEST_F(PeerServer, AnswersAtMostFourBlocks) {
    seed.take(main_chain());
    PeerConnection peer = connect();
    EXPECT_EQ(peer.height, 15U);

    const std::pair<msg::GetBlocks, std::vector<uint64_t>> cases[] = {
        {{5, 0}, {5, 6, 7, 8}}, {{5, 2}, {5, 6}}, {{0, 100}, {1, 2, 3, 4}}, {{15, 4}, {15}}, {{UINT64_MAX, 4}, {}}};
    for (const auto& [request, expected] : cases) {
        std::vector<uint64_t> heights;
        for (const types::Block& block : must(ask_peer<msg::Blocks>(peer.link, request, "")).blocks) {
            heights.push_back(block.header.height);
            EXPECT_EQ(block, main_chain().blocks()[block.header.height - 1]->block());
        }
        EXPECT_EQ(heights, expected);
    }
}

TEST_F(PeerServer, GoesOnAfterWhatItRefusesAndSeesOtherProcesses) {
    PeerConnection peer = connect();
    const auto status_after = [&](const PeerMsg& push) {
        const auto status = must(ask_peer<msg::Status>(peer.link, push, ""));
        return (status.ok ? "ok " : "no ") + status.detail;
    };
    const auto block = [](size_t height) { return main_chain().blocks()[height - 1]->block(); };
    types::Block unsealed = block(2);
    unsealed.authority_seal.clear();

    must(send_peer_msg(peer.link, msg::Blocks{{block(1), unsealed, block(2)}}));
    must(send_peer_msg(peer.link, msg::Cover{"00"}));
    EXPECT_EQ(status_after(msg::NewBlock{block(1)}), "ok ");
    EXPECT_EQ(status_after(msg::NewBlock{unsealed}), "no " + outcome(seed.store.receive_block(unsealed)));
    EXPECT_EQ(status_after(msg::Texts{std::vector<types::SealedText>(1'024)}), "ok 0");
    EXPECT_EQ(status_after(msg::Texts{std::vector<types::SealedText>(1'025)}), "no too many texts in one message");
    EXPECT_EQ(must(ask_peer<msg::TrafficCaps>(peer.link, msg::GetTrafficCaps{}, "")).schedule,
              types::TrafficSchedule{});
    EXPECT_EQ(connect().height, 1U);

    must(node::ChainStore(seed.folder.path(), types::ChainNet::Lab, seed.clock).receive_block(block(2)));
    EXPECT_EQ(connect().height, 2U);
    EXPECT_EQ(status_after(msg::NewBlock{block(3)}), "ok ");
    EXPECT_EQ(connect().height, 3U);
}

TEST_F(PeerServer, KeepsTheLatestVotesThatRead) {
    const Bytes signature = json::to_compact_bytes(crypto::XmssSignature{.index = 9, .layers = {}});
    const Bytes padded = concat(signature, Bytes(SharedHsInbox::MAX_SIGNATURE_JSON_BYTES, ' '));
    PeerConnection peer = connect();
    const auto vote = [&](uint8_t phase, uint64_t view, const Bytes& sig_json) {
        must(send_peer_msg(peer.link, msg::HsVote{phase, view, {}, {}, 1, sig_json}));
    };
    for (uint64_t view = 0; view <= SharedHsInbox::CAPACITY; ++view) vote(COMMIT_PHASE, view, signature);
    vote(3, 0, signature);
    vote(0, 0, concat(signature, bytes_of("x")));
    vote(0, 0, padded);
    must(send_peer_msg(peer.link, msg::HsNewView{7, {}, std::nullopt, filled_with<types::BlockId>(1), signature}));
    must(ask_peer<msg::Blocks>(peer.link, msg::GetBlocks{}, ""));

    const auto votes = inbox.take_votes();
    ASSERT_EQ(votes.size(), SharedHsInbox::CAPACITY);
    EXPECT_EQ(votes.front().view, 1U);
    EXPECT_EQ(votes.back().view, SharedHsInbox::CAPACITY);
    EXPECT_EQ(votes.back().signature.index, 9U);
    EXPECT_EQ(inbox.take_new_views().at(0).locked, filled_with<types::BlockId>(1));
}

TEST_F(PeerServer, HangsUpOnNonsenseAndReportsAnotherNetwork) {
    std::promise<std::string> dropped;
    const test::Loopback reporting(
        PeerService{.store = seed.store,
                    .on_peer_dropped = [&](const Error& why) { dropped.set_value(why.message()); },
                    .context = seed.context});
    for (const char* message : {"{\"type\":", R"({"type":"Hello","height":0,"net":"testnet"})"}) {
        PeerConnection peer = must(connect_peer(reporting.address(), 60s, local.context));
        must(send_peer_json(peer.link, message));
        EXPECT_TRUE(is_closed(peer.link.socket));
    }
    EXPECT_EQ(dropped.get_future().get(), "io: peer net does not match this node");
}

TEST_F(PeerServer, TurnsAwayTheThirtyThirdUntilASessionEnds) {
    std::vector<PeerConnection> peers;
    while (peers.size() < MAX_PEER_SESSIONS) peers.push_back(connect());
    platform::TcpStream extra = listener.dial();
    EXPECT_FALSE(connect_peer(address, 60s, local.context));
    EXPECT_TRUE(is_closed(extra));

    peers.pop_back();
    while (!connect_peer(address, 60s, local.context)) std::this_thread::sleep_for(5ms);
}

TEST_F(PeerServer, AStrangerWhoTricklesLosesHisSlot) {
    const test::Loopback impatient(PeerService{.store = seed.store, .context = seed.context, .handshake_limit = 200ms});
    platform::TcpStream stranger = impatient.dial();
    must(stranger.write_all(be_bytes<uint32_t>(16'384)));
    size_t sent = 0;
    for (; !stranger.is_readable() && stranger.write_all(Bytes{0}); ++sent) std::this_thread::sleep_for(5ms);
    EXPECT_LT(sent, 16'384U);
}

}  // namespace
}  // namespace kov::net
