#include <gmock/gmock.h>

#include "base/parallel.h"
#include "platform/file_lock.h"
#include "platform/process.h"
#include "platform/whole_file.h"
#include "support/data.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::platform {
namespace {

using namespace std::chrono_literals;
using test::must;
using test::outcome;
using testing::ElementsAre;
using testing::StartsWith;

TEST(WholeFile, ReplacesWithoutLeftoversAndMakesFolders) {
    const test::TempFolder folder;
    const Path path = folder / "a" / path_from_text("\u00fc\u4e16") / "x.json";
    EXPECT_EQ(must(read_text_file_if_present(path)), std::nullopt);
    must(write_file_atomic(path, "a longer old text"));
    must(write_file_atomic(path, test::counting_bytes(300)));
    EXPECT_EQ(must(read_file(path)), test::counting_bytes(300));
    EXPECT_EQ(outcome(read_text_file(path)), "stream did not contain valid UTF-8");
    EXPECT_THAT(must(list_directory(path.parent_path())), ElementsAre(path));
}

TEST(WholeFile, AFailedWriteNamesItsStepAndLeavesNothing) {
    const test::TempFolder folder;
    must(write_file_atomic(folder / "taken" / "file", "old"));
    EXPECT_THAT(outcome(write_file_atomic(folder / "taken" / "file" / "x", "new")), StartsWith("create "));
    EXPECT_THAT(outcome(write_file_atomic(folder / "taken", "new")), StartsWith("write "));
    EXPECT_THAT(must(list_directory(folder.path())), ElementsAre(folder / "taken"));
}

TEST(WholeFile, OneOfManyCreatorsWinsAndItsContentStays) {
    const test::TempFolder folder;
    std::array<bool, 16> won{};
    parallel_for(won.size(), [&](size_t i) { won[i] = must(create_file_atomic(folder / "seed", le_bytes(i))); });
    EXPECT_EQ(std::ranges::count(won, true), 1);
    EXPECT_TRUE(won.at(load_le<size_t>(must(read_file(folder / "seed")))));
    EXPECT_EQ(must(list_directory(folder.path())).size(), 1u);
}

TEST(WholeFile, ShreddingDestroysTheFileItselfNotOnlyItsName) {
    const test::TempFolder folder;
    must(write_file_atomic(folder / "body", test::counting_bytes(3'000'000)));
    must(hard_link(folder / "body", folder / "witness"));
    must(overwrite_file_in_place(folder / "body", bytes_of("short")));
    EXPECT_EQ(must(read_text_file(folder / "witness")), "short");
    EXPECT_TRUE(scrub_and_remove_file(folder / "body"));
    EXPECT_FALSE(path_exists(folder / "body"));
    EXPECT_EQ(must(read_text_file(folder / "witness")), "");
}

TEST(FileLock, AHolderAtWorkIsNeverRobbed) {
    const test::TempFolder folder;
    const Path path = folder / "new" / "x.lock";
    {
        const auto held = must(acquire_file_lock(path, 0ms, 300s));
        EXPECT_THAT(must(read_text_file(path)), StartsWith(fmt::format("{}\n", process_id())));
        EXPECT_EQ(outcome(acquire_file_lock(path, 50ms, 0s)),
                  "another action is using " + path_text(path) + " right now. Nothing was changed. Try again.");
    }
    EXPECT_TRUE(must(list_directory(path.parent_path())).empty());
}

TEST(FileLock, AnAbandonedFileIsBrokenWhenItsProcessIsGoneOrItIsStale) {
    struct Case {
        const char* content;
        std::chrono::seconds age;
        bool taken;
    };
    const test::TempFolder folder;
    const Path path = folder / "x.lock";
    for (const auto& [content, age, taken] : {Case{"2147483644\n1\n", 0s, true}, Case{"", 280s, false},
                                              Case{"", 310s, true}, Case{"junk\n", -900s, false}}) {
        must(write_file_atomic(path, content));
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - age);
        EXPECT_EQ(acquire_file_lock(path, 0ms, 300s).has_value(), taken) << content << age.count();
    }
}

TEST(FileLock, ReleasesOnlyItsOwnFile) {
    const test::TempFolder folder;
    std::optional first = must(lock_shared_file(folder / "x"));
    must(rename_replacing(folder / "x.lock", folder / "moved"));
    const auto second = must(lock_shared_file(folder / "x"));
    first.reset();
    EXPECT_TRUE(path_exists(folder / "x.lock"));
}

}  // namespace
}  // namespace kov::platform
