#include "node/store/chain_files.h"

#include <gmock/gmock.h>

#include "base/json/json.h"
#include "node/store/block_list.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::node {
namespace {

using test::file_text;
using test::must;
using test::outcome;
using Blocks = std::vector<SharedBlock>;

constexpr UnixTime NOW = 1'000'000;

/// The files check only links, so these blocks have padding in place of a seal.
Blocks linked(Blocks blocks, std::size_t height, std::size_t padding = 100, std::uint8_t branch = 1) {
    while (blocks.size() < height) {
        types::Block block;
        block.header.height = blocks.size() + 1;
        block.header.timestamp = 60 * block.header.height;
        if (!blocks.empty()) block.header.parent_hash = blocks.back()->id();
        block.authority_seal.assign(padding, branch);
        blocks.push_back(share_block(std::move(block)));
    }
    return blocks;
}

std::string text_of_block(const SharedBlock& block) {
    return json::to_compact(block->block());
}

std::string list_text(std::span<const SharedBlock> blocks) {
    std::vector<types::Block> records;
    for (const SharedBlock& block : blocks) records.push_back(block->block());
    return json::to_compact(records);
}

std::string list_text(std::initializer_list<SharedBlock> blocks) {
    return list_text(std::span(blocks));
}

class ChainFiles : public testing::Test {
protected:
    void put(std::string_view name, std::string_view text) { must(platform::write_file_atomic(data / name, text)); }
    bool has(std::string_view name) const { return platform::path_exists(data / name); }
    std::string loaded_text() const { return list_text(must(load_chain_files(data, NOW)).blocks); }

    /// Starts from the list `blocks` and no log.
    void start_with(Blocks blocks) {
        put("blocks.json", list_text(blocks));
        reload();
    }
    void reload() {
        LoadedChain loaded = must(load_chain_files(data, NOW));
        chain = std::move(loaded.blocks);
        stamp = loaded.stamp;
    }
    Result<void> save_next(std::size_t padding = 100) {
        const SharedBlock block = linked(chain, chain.size() + 1, padding).back();
        KOV_TRY(save_chain_block(must(lock_chain_files(data)), stamp, chain, block));
        chain.push_back(block);
        return {};
    }

    const test::TempFolder folder;
    const Path data = folder.path();
    Blocks chain;
    ChainFileStamp stamp;
};

TEST_F(ChainFiles, BlocksGoToTheLogUntilItIsAnEighthOfTheList) {
    reload();
    must(save_next());
    EXPECT_EQ(file_text(data / "blocks.json"), list_text(chain));
    EXPECT_FALSE(has("blocks.json.log"));

    start_with(linked({}, 20));
    const std::string before = file_text(data / "blocks.json");
    must(save_next());
    must(save_next());
    EXPECT_EQ(file_text(data / "blocks.json.log"), text_of_block(chain[20]) + "\n" + text_of_block(chain[21]) + "\n");
    EXPECT_EQ(loaded_text(), list_text(chain));

    must(save_next());
    EXPECT_EQ(test::files_of(data),
              (std::map<std::string, std::string>{{"blocks.json", list_text(chain)}, {"blocks.json.bak", before}}));
}

TEST_F(ChainFiles, TheSaveAfterThe255thLineFolds) {
    const Blocks blocks = linked(linked({}, 1, 2'000'000), 255, 0);
    std::string log;
    for (const SharedBlock& block : std::span(blocks).subspan(1)) log += text_of_block(block) + "\n";
    put("blocks.json.log", log);
    start_with({blocks.front()});
    must(save_next(0));
    EXPECT_TRUE(has("blocks.json.log"));
    must(save_next(0));
    EXPECT_FALSE(has("blocks.json.log"));
    EXPECT_EQ(loaded_text(), list_text(chain));
}

TEST_F(ChainFiles, ATornTailIsPassedOverAndThenCutOff) {
    start_with(linked({}, 40));
    must(save_next());
    const std::string line = file_text(data / "blocks.json.log");
    put("blocks.json.log", line + text_of_block(linked(chain, 42, 500, 9).back()));
    reload();
    EXPECT_EQ(chain.size(), 41u);
    must(save_next());
    EXPECT_EQ(file_text(data / "blocks.json.log"), line + text_of_block(chain.back()) + "\n");
}

TEST_F(ChainFiles, DamageIsReportedAndNothingIsChanged) {
    const Blocks b = linked({}, 4);
    const Blocks other = linked({}, 3, 100, 2);
    const std::string log_name = path_text(data / "blocks.json.log");
    const std::string line_2 = text_of_block(b[1]) + "\r\n";
    const struct {
        std::optional<std::string> list, log, backup;
        std::string error;
    } cases[] = {
        {list_text({b[1]}), {}, {}, "chain does not start at height 1"},
        {list_text({b[0], b[2]}), {}, {}, "gap before height 3"},
        {list_text({b[0], b[1], other[1]}), {}, {}, "duplicate height 2"},
        {list_text({b[0], other[1]}), {}, list_text({b[0]}), "parent mismatch at height 2"},
        {list_text({b[0]}), text_of_block(b[2]) + "\n", {}, "blocks.json.log skips from 1 to 3"},
        {list_text({b[0]}), text_of_block(other[1]) + "\n", {}, "blocks.json.log does not link at height 2"},
        {list_text({b[0]}),
         line_2 + "\n?\n",
         {},
         fmt::format("{} is damaged at byte {}: expected value at line 1 column 1", log_name, line_2.size() + 1)},
        {{}, line_2, {}, "blocks.json.log is here but blocks.json is not"},
        {"[?", {}, "[?", "blocks.json will not load: expected value at line 1 column 2"},
        {"[\xff", {}, {}, "blocks.json will not load: stream did not contain valid UTF-8"},
        {"?", text_of_block(b[3]) + "\n", list_text({b[0]}),
         "blocks.json will not load: expected value at line 1 column 1"},
        {"?", {}, list_text({b[0]}), "blocks.json will not load: expected value at line 1 column 1"},
        {"?", "", list_text({b[0]}), "blocks.json will not load: expected value at line 1 column 1"},
        {{}, "{\"torn", list_text({b[0]}), "blocks.json.log is here but blocks.json is not"},
    };
    for (const auto& [list, log, backup, error] : cases) {
        must(platform::remove_tree(data));
        if (list) put("blocks.json", *list);
        if (log) put("blocks.json.log", *log);
        if (backup) put("blocks.json.bak", *backup);
        const auto before = test::files_of(data);
        EXPECT_EQ(outcome(load_chain_files(data, NOW)), error);
        EXPECT_EQ(test::files_of(data), before) << error;
    }
}

TEST_F(ChainFiles, ADamagedOrMissingListComesBackFromABackupThatTheLogLinksTo) {
    const Blocks b = linked({}, 3);
    for (const bool missing : {false, true}) {
        put("blocks.json", "[{");
        if (missing) must(platform::remove_file(data / "blocks.json"));
        put("blocks.json.bak", list_text({b[0], b[1]}));
        put("blocks.json.log", text_of_block(b[2]) + "\n");
        EXPECT_EQ(loaded_text(), list_text(b));
        EXPECT_EQ(file_text(data / "blocks.json"), list_text(b));
        EXPECT_EQ(file_text(data / "blocks.json.bak") == "[{", !missing);
    }
}

TEST_F(ChainFiles, AListThatIsLostRightAfterAFoldIsNotTakenForAnEmptyOrOlderChain) {
    put("blocks.json.bak", list_text(linked({}, 2)));
    EXPECT_THAT(outcome(load_chain_files(data, NOW)), testing::StartsWith("blocks.json will not load: "));
    EXPECT_FALSE(has("blocks.json"));
}

TEST_F(ChainFiles, AnotherWritersBlocksAreNoticedAndNeverOverwritten) {
    start_with(linked({}, 40));
    const Blocks known = chain;
    ChainFileStamp stale = stamp;
    EXPECT_FALSE(chain_files_changed(data, stale));
    must(save_next());

    const ChainLock lock = must(lock_chain_files(data));
    EXPECT_EQ(outcome(save_chain_block(lock, stale, known, linked(known, 41, 100, 2).back())), CHAIN_CHANGED_TEXT);
    EXPECT_EQ(outcome(replace_chain_files(lock, stale, known, {})), CHAIN_CHANGED_TEXT);
    EXPECT_EQ(list_text(load_appended_blocks(data, stale, known.back().get(), NOW).value().blocks),
              list_text({chain.back()}));

    must(replace_chain_files(lock, stamp, chain, linked({}, 2, 100, 2)));
    EXPECT_FALSE(load_appended_blocks(data, stale, known.back().get(), NOW));
    EXPECT_EQ(loaded_text(), list_text(linked({}, 2, 100, 2)));
}

TEST_F(ChainFiles, ShreddingSparesTheListBehindAKilledWritersSecondName) {
    start_with(linked({}, 2));
    must(platform::hard_link(data / "blocks.json", data / "blocks.json.tmp-list"));
    for (const char* name : {"blocks.json.bak", "blocks.json.part", "blocks.json.tmp-7-1", "blocks.json.tmp"})
        put(name, "x");
    shred_chain_file_leftovers(must(lock_chain_files(data)));
    EXPECT_EQ(test::files_of(data),
              (std::map<std::string, std::string>{{"blocks.json", list_text(chain)}, {"blocks.json.tmp", "x"}}));
}

TEST_F(ChainFiles, AListReadInSegmentsGivesWhatReadingFromTheTopGives) {
    const std::string whole = list_text(linked({}, 40, 50'000));
    const std::size_t late_block = whole.find(R"({"header":)", 2'000'000);
    std::string false_seams = R"("unknown":[{})";
    while (false_seams.size() < 1'500'000) false_seams += R"(,{"header":0})";
    const std::string texts[] = {
        whole,
        " \n" + whole + "\n",
        std::string(whole).insert(late_block + 1, false_seams + "],"),
        std::string(whole).insert(late_block, ","),
        std::string(whole).replace(whole.size() - 5'000, 1, "x").replace(1'500'000, 1, "\n\n?"),
        whole.substr(0, whole.size() - 1),
        whole + "]",
        "",
    };
    for (const std::string& text : texts) {
        put("blocks.json", text);
        const auto expected = json::parse<std::vector<types::Block>>(std::string_view(text));
        const auto read = read_blocks_file(data / "blocks.json");
        ASSERT_EQ(outcome(read), outcome(expected));
        EXPECT_TRUE(!read || list_text(*read) == whole);
    }
}

}  // namespace
}  // namespace kov::node
