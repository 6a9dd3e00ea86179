#include <gtest/gtest.h>

#include <thread>

#include "base/hex.h"
#include "platform/whole_file.h"
#include "samples.h"
#include "support/results.h"
#include "support/temp_folder.h"
#include "vault/private_files.h"
#include "wallet/text/groups.h"
#include "wallet/text/keep_timer.h"

namespace kov::wallet {
namespace {

using samples::short_address;
using test::must;
using test::outcome;

std::vector<std::string> people(std::uint8_t count) {
    std::vector<std::string> addresses;
    for (; count > 0; --count) addresses.push_back(short_address(count));
    return addresses;
}

class TextSettings : public testing::Test {
protected:
    TextSettings() { must(platform::create_directories(folder)); }
    void open_wallet() const { vault::register_wallet_file_key(folder, vault::FileKey()); }

    const test::TempFolder temp;
    const Path& data = temp.path();
    const Path folder = data / "wallet";
};

TEST_F(TextSettings, AnUnusableTimerMeansFourteenDays) {
    for (const auto& [content, secs] : {std::pair{R"({"keep":"3d","other":1})", 259'200U},
                                        {R"(["3d"])", 259'200U},
                                        {R"({"keep":"forever"})", 1'209'600U},
                                        {R"({"keep":3})", 1'209'600U}}) {
        must(platform::write_file_atomic(folder / "text_keep.json", content));
        EXPECT_EQ(load_text_keep_timer(data, "default").secs, secs) << content;
    }
}

TEST_F(TextSettings, AGroupNeedsAPlainNameAndTwoToThirtyTwoPeople) {
    const struct {
        std::string title;
        std::vector<std::string> members;
        std::string_view outcome;
    } cases[] = {
        {"\t" + std::string(64, 'x'), people(32), "ok"},
        {std::string(63, 'x') + "é", people(2), "group name must be 1 to 64 characters"},
        {"a\tb", people(2), "group name must be plain text"},
        {"a", people(33), "a group can hold 32 people"},
        {"a", {short_address(), "", " " + short_address()}, "a group needs at least two addresses"},
        {"a", {short_address(), "nobody"}, "address must start with KOV"},
    };
    for (const auto& row : cases) EXPECT_EQ(outcome(create_group(row.title, row.members)), row.outcome);
    EXPECT_EQ(outcome(parse_group_id(" " + std::string(64, 'A'))), "ok");
    EXPECT_EQ(outcome(parse_group_id(std::string(63, 'a'))), "group id must be hex");
    EXPECT_EQ(outcome(parse_group_id(std::string(62, 'a'))), "group id must be 32 bytes");
}

TEST_F(TextSettings, GroupsAreSealedAndKeepTheirPlaceAndTitle) {
    const GroupUpdate first = must(create_group(" Team ", people(3)));
    EXPECT_EQ(outcome(upsert_group(data, "default", first)),
              "Open the wallet with its password before writing private files.");
    open_wallet();
    for (const GroupUpdate& update : {first, {{7}, {}, people(2)}, {first.id, {}, people(2)}}) {
        must(upsert_group(data, "default", update));
    }
    const auto record = [](const GroupId& id, std::string_view title) {
        return fmt::format(R"({{"id_hex":"{}","title":"{}","members":["{}","{}"],"hidden":false}})", to_hex(id), title,
                           short_address(2), short_address(1));
    };
    const Bytes sealed = must(platform::read_file(folder / "groups.json"));
    EXPECT_EQ(text_of(must(vault::open_private_file({}, "groups.json", sealed))),
              R"({"groups":[)" + record(first.id, "Team") + "," + record({7}, "Group") + "]}");
}

TEST_F(TextSettings, WritersAtTheSameTimeLoseNoGroup) {
    open_wallet();
    std::vector<std::jthread> writers;
    for (std::uint8_t id = 1; id <= 6; ++id) {
        writers.emplace_back([&, id] { EXPECT_TRUE(upsert_group(data, "default", {{id}, {}, people(2)})); });
    }
    writers.clear();
    EXPECT_EQ(must(load_groups(data, "default")).size(), 6U);
}

}  // namespace
}  // namespace kov::wallet
