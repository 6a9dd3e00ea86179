#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "base/arithmetic.h"
#include "base/hex.h"
#include "base/parallel.h"
#include "base/result.h"
#include "base/secret.h"
#include "base/text.h"
#include "base/thread.h"
#include "base/utf8.h"
#include "support/results.h"

namespace kov {
namespace {

using testing::ElementsAre;

TEST(Error, ReportsItsCauses) {
    const Error inner("disk full");
    EXPECT_EQ(inner.report(), "disk full");
    EXPECT_EQ(inner.context("write").report(), "write\n\nCaused by:\n    disk full");
    EXPECT_EQ(inner.context("write").context("save").report(), "save\n\nCaused by:\n    0: write\n    1: disk full");
}

TEST(Hex, ReadsEitherCaseAndNothingElse) {
    EXPECT_EQ(to_hex(Bytes{0x00, 0x9a, 0xff}), "009aff");
    EXPECT_EQ(from_hex("009AfF"), (Bytes{0x00, 0x9a, 0xff}));
    EXPECT_EQ(from_hex(""), Bytes{});
    for (const char* bad : {"0", "0g", "00 1", "0x00", "+1"}) EXPECT_FALSE(from_hex(bad)) << bad;
    EXPECT_FALSE(array_from_hex<2>("00"));
}

TEST(ByteReader, TakesNothingOfAFieldThatIsCutShort) {
    const Bytes bytes = {1, 2, 3};
    ByteReader reader(bytes);
    EXPECT_FALSE(reader.take_le<uint32_t>());
    EXPECT_FALSE(reader.take(UINT64_MAX));
    EXPECT_EQ(reader.take_le<uint16_t>(), 0x0201);
    EXPECT_EQ(reader.rest().size(), 1u);
}

TEST(Numbers, NeverWrap) {
    EXPECT_EQ(saturating_add<uint16_t>(65'535, 1), 65'535);
    EXPECT_EQ(saturating_sub<uint64_t>(1, 2), 0u);
    EXPECT_FALSE(checked_mul<uint64_t>(uint64_t{1} << 32, uint64_t{1} << 32));
    EXPECT_EQ(parse_unsigned<uint8_t>("+010"), 10);
    for (const char* bad : {"", "+", "-1", "256", "1 ", "++1", "0x1"})
        EXPECT_FALSE(parse_unsigned<uint8_t>(bad)) << bad;
}

TEST(Utf8, ReplacesEachIllFormedSequenceAsPythonDoes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\xc0\x80", "\ufffd\ufffd"},                      // overlong
        {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},            // surrogate
        {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},  // past U+10FFFF
        {"\xf0\x9f\x92z\xe2\x82", "\ufffdz\ufffd"},        // cut short
    };
    for (const auto& [bad, mended] : cases) {
        EXPECT_FALSE(is_utf8(bad));
        EXPECT_EQ(to_utf8_lossy(bad), mended);
    }
    const std::string_view edges = "\x7f\u0080\u07ff\u0800\ud7ff\ue000\U00010000\U0010ffff";
    EXPECT_EQ(to_utf8_lossy(edges), edges);
    EXPECT_EQ(count_code_points(edges), 8u);
}

TEST(Utf8, KnowsUnicodeBlanksAndControls) {
    EXPECT_EQ(trim("\u3000\t a\u00a0b\u2028\n"), "a\u00a0b");
    EXPECT_EQ(trim(" \u0085"), "");
    EXPECT_EQ(trim("\xa0 a \xa0"), "\xa0 a \xa0");
    EXPECT_THAT(split_words(" a\u2003\u200bb  c"), ElementsAre("a", "\u200bb", "c"));
    EXPECT_EQ(printable("a\x1b[2J\u009b\xff"), "a\ufffd[2J\ufffd\ufffd");
}

TEST(Parallel, NestedLoopsVisitEachIndexOnce) {
    std::vector<int> visits(40 * 1000);
    parallel_for(40, [&](size_t row) {
        parallel_chunks(1000, 64, [&](size_t begin, size_t end) {
            for (size_t column = begin; column < end; ++column) ++visits[row * 1000 + column];
        });
    });
    EXPECT_THAT(visits, testing::Each(1));
}

/// Holds the thread awake for a while, so that a loop draws every helper it may have. A short sleep can end at once on
/// some systems.
void hold_for(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

void hold_a_while() {
    hold_for(std::chrono::microseconds(300));
}

/// The threads that took part in a task of a loop.
class ThreadsSeen {
public:
    void hold_and_note() {
        hold_a_while();
        const std::lock_guard lock(mutex_);
        threads_.insert(std::this_thread::get_id());
    }

    size_t count() const { return threads_.size(); }

private:
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

TEST(Parallel, ALimitHoldsForTheLoopsNestedInALoop) {
    std::atomic<size_t> inside = 0;
    std::atomic<size_t> most = 0;
    const auto count_in = [&] {
        const size_t now = ++inside;
        for (size_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        hold_a_while();
        --inside;
    };
    const WorkerLimit limit(3);
    parallel_for(6, [&](size_t) {
        EXPECT_LE(worker_count(), 3);
        parallel_for(8, [&](size_t) {
            count_in();
            parallel_for(2, [&](size_t) { count_in(); });
        });
    });
    EXPECT_LE(most, 3);
}

TEST(Parallel, HelpersThatLeaveANestedLoopJoinAnotherOfTheirTeam) {
    ThreadsSeen seen;
    const WorkerLimit limit(4);
    parallel_for(2, [&](size_t branch) {
        if (branch == 0) {
            parallel_for(6, [](size_t) { hold_a_while(); });
            return;
        }
        // Opened while the first branch's loop holds the rest of the team.
        hold_for(std::chrono::microseconds(100));
        parallel_for(40, [&](size_t) { seen.hold_and_note(); });
    });
    EXPECT_GE(seen.count(), 2);
}

TEST(Parallel, ARunOfNarrowLoopsKeepsToTheSameThreads) {
    parallel_for(100, [](size_t) { hold_a_while(); });
    ThreadsSeen seen;
    const WorkerLimit limit(2);
    for (int loop = 0; loop < 20; ++loop) parallel_for(2, [&](size_t) { seen.hold_and_note(); });
    EXPECT_LE(seen.count(), 2);
}

TEST(Parallel, TheCallerGetsTheLowestPanic) {
    const auto loop = [] {
        parallel_for(1000, [](size_t i) {
            if (i >= 7) panic(std::to_string(i));
        });
    };
    EXPECT_THAT(loop, testing::ThrowsMessage<Panic>(testing::StrEq("7")));
}

TEST(Wipe, ZeroesExactlyItsBytesAtAnyAlignmentAndLength) {
    for (const size_t size : {0, 1, 15, 63, 64, 65, 191, 1000}) {
        for (size_t offset = 0; offset < 64; ++offset) {
            std::vector<uint8_t> buffer(1200, 0xa5);
            wipe_memory_uncached(buffer.data() + 64 + offset, size);
            for (size_t i = 0; i < buffer.size(); ++i) {
                const bool inside = i >= 64 + offset && i < 64 + offset + size;
                ASSERT_EQ(buffer[i], inside ? 0 : 0xa5) << "size " << size << ", offset " << offset << ", byte " << i;
            }
        }
    }
}

TEST(Thread, APanicIsReportedAndEndsOnlyItsThread) {
    std::string reported;
    set_panic_reporter([&](std::string_view text) { reported = text; });
    test::must(start_thread([](const std::stop_token&) { panic("broken"); })).join();
    set_panic_reporter({});
    EXPECT_THAT(reported, testing::HasSubstr("broken"));
}

TEST(Thread, DroppingTheHandleCutsASleepShort) {
    bool slept_out = true;
    test::must(start_thread(
        [&](const std::stop_token& stop) { slept_out = sleep_unless_stopped(stop, std::chrono::hours(1)); }));
    EXPECT_FALSE(slept_out);
}

}  // namespace
}  // namespace kov
