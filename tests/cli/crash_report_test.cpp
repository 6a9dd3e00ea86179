#include "cli/crash_report.h"

#include <gmock/gmock.h>

#include "base/scope_exit.h"
#include "base/thread.h"
#include "platform/whole_file.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::cli {
namespace {

using test::must;

TEST(CrashReport, PanicOnAnyThreadLeavesItsPlaceAndMessage) {
    const test::TempFolder data;
    must(platform::write_file_atomic(data / "crash.txt", "old"));
    install_crash_hook(data.path());
    const ScopeExit uninstall([] { set_panic_reporter(nullptr); });
    EXPECT_FALSE(platform::path_exists(data / "crash.txt"));

    must(start_thread([](const std::stop_token&) { panic("first, on purpose"); })).join();
    const int line = __LINE__ + 1;
    must(start_thread([](const std::stop_token&) { ensure(false, "second, on purpose"); })).join();

    const std::string report = must(platform::read_text_file(data / "crash.txt"));
    EXPECT_THAT(report, testing::StartsWith("panicked at "));
    EXPECT_THAT(report, testing::HasSubstr(fmt::format("crash_report_test.cpp:{}:", line)));
    EXPECT_THAT(report, testing::EndsWith(":\nsecond, on purpose\n"));
}

}  // namespace
}  // namespace kov::cli
