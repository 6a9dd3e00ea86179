#include "net/link_context.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "base/parallel.h"
#include "net/listener.h"
#include "net/peer_server.h"
#include "support/blocks.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::net {
namespace {

using test::must;
using test::outcome;

class LinkFolder : public testing::Test {
protected:
    void write(const Path& name, std::string_view text) const { must(platform::write_file_atomic(data / name, text)); }

    const test::TempFolder folder;
    const Path data = folder.path();
};

TEST_F(LinkFolder, KeepsItsIdentityAndTakesOverAPlainKeyFile) {
    const Bytes32 seed = filled_with(7);
    write("link-identity", to_hex(seed) + "\n");
    const LinkId id = must(link_identity_from_key(seed)).id;
    EXPECT_EQ(must(load_link_context(data)).identity.id, id);
    EXPECT_FALSE(platform::path_exists(data / "link-identity"));
    EXPECT_EQ(must(load_link_context(data)).identity.id, id);
    EXPECT_EQ(outcome(link_identity_from_key(Bytes(64))), "link key is not 32 bytes");
}

TEST_F(LinkFolder, AnAllowListThatDoesNotReadAdmitsNobody) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"[\"" + std::string(63, 'a') + "\"]", "json: Odd number of digits"},
        {"[\"" + std::string(62, 'a') + "\"]", "json: link-allow.json holds a bad id"},
        {"{}", "json: link-allow.json: invalid type: map, expected a sequence at line 1 column 0"},
        {"[\"\xff\"]", "io: link-allow.json: stream did not contain valid UTF-8"},
    };
    for (const auto& [text, refusal] : cases) {
        write("link-allow.json", text);
        EXPECT_EQ(outcome(load_link_context(data)), refusal);
    }
    write("link-allow.json", "[\" " + std::string(64, 'A') + " \"]");
    EXPECT_EQ(must(load_link_context(data)).allow.ids, std::vector{filled_with<LinkId>(0xaa)});
}

TEST_F(LinkFolder, PinsOfProcessesThatRaceAllSurvive) {
    write("link-pins.json", R"({"junk:1": "not an id"})");
    std::vector<LinkPins> processes;
    for (int i = 0; i < 6; ++i) processes.push_back(must(LinkPins::load(data)));
    parallel_for(5, [&](size_t i) { must(processes[i].save(fmt::format("peer:{}", i), filled_with<LinkId>(i % 2))); });

    EXPECT_EQ(must(processes[5].save_if_unpinned("peer:1", filled_with<LinkId>(9))), filled_with<LinkId>(1));
    const LinkPins pins = must(LinkPins::load(data));
    EXPECT_EQ(pins.pinned_link_ids().size(), 5U);
    EXPECT_EQ(pins.pinned_link_id_count(), 2U);
    EXPECT_EQ(pins.pinned_link_id("junk:1"), std::nullopt);
    EXPECT_TRUE(test::file_text(data / "link-pins.json").starts_with("{\n  \"junk:1\": \"not an id\",\n"));

    write("link-pins.json", "{");
    EXPECT_FALSE(processes[0].save("peer:7", {}));
    EXPECT_EQ(test::file_text(data / "link-pins.json"), "{");
    EXPECT_TRUE(outcome(load_link_context(data)).starts_with("io: link: " + path_text(data / "link-pins.json")));
}

TEST(WhoMayLink, StrangersReachALabNodeOnlyFromThisMachine) {
    LinkContext context;
    const auto admits = [&](std::string_view from, uint8_t id) {
        return is_link_allowed(who_may_link(platform::SocketAddress::parse(from).value(), context),
                               filled_with<LinkId>(id));
    };
    EXPECT_TRUE(admits("127.9.9.9:1", 3) && admits("[::1]:1", 3));
    EXPECT_FALSE(admits("192.0.2.1:1", 3));

    context.allow.ids = {filled_with<LinkId>(1)};
    must(context.pins.save("seed:1", filled_with<LinkId>(2)));
    EXPECT_TRUE(admits("192.0.2.1:1", 1) && admits("192.0.2.1:1", 2));
    EXPECT_FALSE(admits("192.0.2.1:1", 3));

    context.net = types::ChainNet::Testnet;
    EXPECT_TRUE(admits("192.0.2.1:1", 3));
}

TEST(ListenAddress, IsPublicUnlessItsWholeHostIsThisMachine) {
    for (const char* local : {"127.0.0.1:9944", "127.0.0.10:1", "localhost:9944", "LocalHost:1", "[::1]:9944"}) {
        EXPECT_FALSE(is_public_listen_address(local)) << local;
    }
    for (const char* open : {"0.0.0.0:9944", "[::]:9944", "192.168.1.5:1", "localhost.example.org:9944",
                             "127.0.0.1.example.org:1", "[2001:db8::127.0.0.1]:1", ":9944", ""}) {
        EXPECT_TRUE(is_public_listen_address(open)) << open;
    }
}

}  // namespace
}  // namespace kov::net
