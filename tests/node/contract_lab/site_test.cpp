#include "node/contract_lab/site.h"

#include <gmock/gmock.h>

#include "support/results.h"

namespace kov::node {
namespace {

using namespace std::chrono_literals;
using platform::TcpStream;
using test::must;
using testing::HasSubstr;

/// Each run's time is its number, from 1.
LabSite counting_site() {
    return LabSite([runs = UnixTime{0}]() mutable {
        return LabReport{.at = ++runs,
                         .note = "<note>",
                         .spend_honest = "<honest>",
                         .cases = {{"<a>", true, "x &lt; \"é\""}, {"b", false, "</td><script>"}, {"c", true, ""}}};
    });
}

TEST(LabSite, RoutesByTheFirstLineAlone) {
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"GET /api HTTP/1.1\r\n", R"("at":1,)"},
        {"GET / HTTP/1.1\r\nReferer: /run /api\r\n", "<!DOCTYPE html>"},
        {"GET /x/run HTTP/1.1\r\n", "<!DOCTYPE html>"},
        {"", "<!DOCTYPE html>"},
        {"POST /run HTTP/1.1\r\n", R"("at":2,)"},
        {"GET /api/lab/run HTTP/1.1\r\n", R"("at":3,)"},
        {"\xff /runner", R"("at":4,)"},
        {"GET /api/lab HTTP/1.1\r\n", R"("at":4,)"},
    };
    LabSite site = counting_site();
    for (const auto& [request, expected] : rows) EXPECT_THAT(site.answer(request), HasSubstr(expected)) << request;
}

TEST(LabSite, EscapesThePageAndCountsWhatPassed) {
    EXPECT_THAT(counting_site().answer("GET /"),
                testing::AllOf(HasSubstr("<p>FAIL. 2 cases in this run.</p><p>&lt;note&gt;</p><p>&lt;honest&gt;</p>"),
                               HasSubstr("<tr><td>&lt;a&gt;</td><td>Passed</td><td>x &amp;lt; \"é\"</td></tr>"
                                         "<tr><td>b</td><td>Failed</td><td>&lt;/td&gt;&lt;script&gt;</td></tr>")));
}

TEST(LabSite, GivesUpOnAClientThatDoesNotAskOrDoesNotListen) {
    auto listener = must(platform::TcpListener::bind("127.0.0.1:0"));
    const auto connect = [&] { return must(TcpStream::connect(listener.local_address(), 60s)); };
    // More than the system buffers for a connection.
    LabSite site([] { return LabReport{.note = std::string(32 << 20, 'x')}; });

    TcpStream silent = connect();
    site.serve(must(listener.accept(60s)).value(), 50ms);
    ByteArray<1> byte;
    EXPECT_EQ(must(silent.read_some(byte)), 0u);

    TcpStream deaf = connect();
    must(deaf.write_all(bytes_of("GET /api HTTP/1.1\r\n\r\n")));
    site.serve(must(listener.accept(60s)).value(), 50ms);
}

}  // namespace
}  // namespace kov::node
