#include "vault/lockout.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/whole_file.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::vault {
namespace {

using test::must;
using test::outcome;

std::vector<UnixTime> spaced(size_t count, UnixTime first, uint64_t step) {
    std::vector<UnixTime> times;
    for (size_t i = 0; i < count; ++i) times.push_back(first + i * step);
    return times;
}

TEST(Lockout, WaitIsTheLongestOfBackOffAndWindows) {
    constexpr UnixTime NOW = 1'000'000;
    const struct {
        const char* what;
        uint32_t fails;
        std::vector<UnixTime> recent;
        uint64_t wait;
    } cases[] = {
        {"first", 0, {}, 1},
        {"third", 2, {}, 4},
        {"sixteenth", 15, {}, 32'768},
        {"eighteenth", 17, {}, 65'536},
        {"counter full", std::numeric_limits<uint32_t>::max(), {}, 65'536},
        {"fifth in the hour", 0, {NOW - 3, NOW - 3'590, NOW - 2, NOW - 1}, 10},
        {"one has just left the hour", 0, {NOW - 3'600, NOW - 3, NOW - 2, NOW - 1}, 1},
        {"clock set back", 0, spaced(4, NOW + 9'000, 1), 3'600},
        {"fifteenth in the day", 0, spaced(14, NOW - 80'000, 4'000), 6'400},
        {"fourteenth in the day", 0, spaced(13, NOW - 80'000, 4'000), 1},
        {"fortieth in the week", 0, spaced(39, NOW - 600'000, 10'000), 4'800},
        {"thirty-ninth in the week", 0, spaced(38, NOW - 600'000, 10'000), 1},
    };
    for (const auto& [what, fails, recent, wait] : cases) {
        EXPECT_EQ(record_unlock_failure({fails, 0, recent}, NOW).locked_until, NOW + wait) << what;
    }
    EXPECT_EQ(record_unlock_failure({2, 0, {NOW - 604'800, NOW - 604'799}}, NOW).recent,
              (std::vector{NOW - 604'799, NOW}));
}

TEST(Lockout, AttemptsKeepTheStateFile) {
    const test::TempFolder folder;
    const Path path = folder / "slot" / "unlock.json";

    must(PasswordAttempt::begin(path, 1000)).finish(false);
    EXPECT_EQ(outcome(PasswordAttempt::begin(path, 1000)), "locked until 1001");
    must(PasswordAttempt::begin(path, 1001)).finish(false);
    EXPECT_EQ(must(platform::read_text_file(path)), R"({"fails":2,"locked_until":1003,"recent":[1000,1001]})");

    must(PasswordAttempt::begin(path, 1003)).finish(true);
    EXPECT_FALSE(platform::path_exists(path));
}

TEST(Lockout, OverlappingRefusalsBothCount) {
    const test::TempFolder folder;
    const auto first = must(PasswordAttempt::begin(folder / "unlock.json", 1000));
    const auto second = must(PasswordAttempt::begin(folder / "unlock.json", 1000));
    first.finish(false);
    second.finish(false);
    EXPECT_EQ(load_unlock_state(folder / "unlock.json").fails, 2u);
}

TEST(Lockout, DamagedStateIsNoState) {
    const test::TempFolder folder;
    const auto load = [&](std::string_view text) {
        must(platform::write_file_atomic(folder / "unlock.json", text));
        return load_unlock_state(folder / "unlock.json");
    };
    EXPECT_EQ(load(R"({"fails":1,"locked_until":9})"), (UnlockState{1, 9, {}}));
    EXPECT_EQ(load(R"({"locked_until":9})"), UnlockState{});
    EXPECT_EQ(load(R"({"fails":4294967296,"locked_until":9})"), UnlockState{});
}

}  // namespace
}  // namespace kov::vault
