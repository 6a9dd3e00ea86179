#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "miner/mine_lock.h"
#include "miner/premine.h"
#include "miner/pulse.h"
#include "platform/process.h"
#include "support/fakes.h"
#include "support/folder_files.h"
#include "support/temp_folder.h"

namespace kov::miner {
namespace {

using namespace std::chrono_literals;
using test::file_text;
using test::must;
using test::outcome;

/// Holds threads until all of them have come, as often as asked. Not std::barrier: with g++ 12 on Windows, its wait can
/// miss the wake-up and last for ever.
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}

    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        const uint64_t round = round_;
        if (++arrived_ < count_) return all_came_.wait(lock, [&] { return round_ != round; });
        arrived_ = 0;
        ++round_;
        all_came_.notify_all();
    }

private:
    const int count_;
    std::mutex mutex_;
    std::condition_variable all_came_;
    int arrived_ = 0;
    uint64_t round_ = 0;
};

class ControlFiles : public testing::Test {
protected:
    void write(const Path& name, std::string_view text) { must(platform::write_file_atomic(folder / name, text)); }
    bool exists(const Path& name) { return platform::path_exists(folder / name); }

    const test::TempFolder folder;
    const Path& data = folder.path();
};

TEST_F(ControlFiles, ALockIsBrokenUnlessItNamesALivingProcess) {
    const std::uint64_t self = platform::process_id();
    const std::string wrapped = std::to_string(self + (std::uint64_t{1} << 32));
    for (const std::string_view stale : {"", "abc\n", "+\n", "-1\n", "0\n", "4294967295\n", wrapped.c_str(), "\xff"}) {
        write("mine.lock", stale);
        {
            const MineLock lock = must(acquire_mine_lock(data, 7));
            EXPECT_EQ(file_text(folder / "mine.lock"), fmt::format("{}\n7\n", self));
        }
        EXPECT_TRUE(test::files_of(data).empty());
    }
    write("mine.lock", fmt::format(" +{}\r\n1\n", self));
    EXPECT_EQ(outcome(acquire_mine_lock(data, 7)), "could not acquire mine.lock (another miner is running)");
    EXPECT_TRUE(exists("mine.lock"));
}

TEST_F(ControlFiles, OfThoseWhoFindALockStaleOneGetsIt) {
    constexpr int MINERS = 4;
    for (int round = 0; round < 10; ++round) {
        write("mine.lock", "0\n");
        std::atomic<int> holders = 0;
        Meeting together(MINERS);
        std::vector<std::jthread> miners;
        while (miners.size() < MINERS) {
            miners.emplace_back([&] {
                together.arrive_and_wait();
                const auto lock = acquire_mine_lock(data, 1);
                holders += lock.has_value();
                together.arrive_and_wait();
            });
        }
        miners.clear();
        EXPECT_EQ(holders, 1);
    }
}

TEST_F(ControlFiles, AWaitShowsInTheHeartbeatAndEndsOnAKick) {
    write_heartbeat(data);
    EXPECT_TRUE(file_text(folder / "heartbeat.txt").ends_with("\nrunning"));

    const test::FakeClock clock(0);
    write("kick", "");
    EXPECT_TRUE(wait_or_kick(data, 3s, clock));
    EXPECT_EQ(clock.now(), 0u);
    EXPECT_FALSE(wait_or_kick(data, 3s, clock));
    EXPECT_EQ(clock.now(), 3u);
    EXPECT_TRUE(file_text(folder / "heartbeat.txt").ends_with("\nwaiting"));

    write(Path("kick") / "undeletable", "");
    EXPECT_FALSE(wait_or_kick(data, 3s, clock));
}

TEST_F(ControlFiles, DiskRoomIsProvedAgainOnlyWhenMoreIsNeeded) {
    // A folder in the place of the scratch file makes every proof fail.
    must(platform::create_directories(folder / "disk-reserve.bin"));
    write("disk-room.txt", " +33554432\n");
    EXPECT_EQ(outcome(prove_disk_room(data)), "ok");
    write("blocks.json", "[]");
    EXPECT_TRUE(outcome(prove_disk_room(data)).starts_with("disk is not ready for the chain: "));

    must(platform::remove_directory(folder / "disk-reserve.bin"));
    must(prove_disk_room(data));
    EXPECT_EQ(file_text(folder / "disk-room.txt"), "33554434");
    EXPECT_FALSE(exists("disk-reserve.bin"));
}

TEST_F(ControlFiles, OnlyTheLatestCopyOfThisRunIsRestored) {
    write("blocks.json", "old list");
    write("blocks.json.log", "old log");
    PremineCopy copy(data);
    must(copy.save());
    write("blocks.json", "list");
    must(platform::remove_file(folder / "blocks.json.log"));
    must(copy.save());
    EXPECT_TRUE(exists("pre-mine/blocks.json.log.missing"));
    const auto saved = test::files_of(data);

    write("blocks.json", "spoilt");
    write("blocks.json.log", "spoilt");
    EXPECT_EQ(outcome(PremineCopy(data).restore()), "no saved chain to restore");
    must(copy.restore());
    EXPECT_EQ(test::files_of(data), saved);
}

}  // namespace
}  // namespace kov::miner
