// A request to the contract lab's site. The report shows the request too, in the place of a refusal's words.

#include "base/json/value.h"
#include "base/utf8.h"
#include "fuzz/input.h"
#include "fuzz/loopback.h"
#include "fuzz/target.h"
#include "node/contract_lab/site.h"

namespace kov::fuzz {
namespace {

using test::must;

std::string ask(node::LabSite& site, ByteView request) {
    Connection connection;
    must(connection.caller.write_all(request));
    site.serve(std::move(connection.called), PATIENCE);
    std::string response;
    ByteArray<4'096> buffer;
    while (const size_t size = must(connection.caller.read_some(buffer)))
        response += text_of(ByteView(buffer).first(size));
    return response;
}

bool run(ByteView request) {
    if (request.empty()) return false;
    const std::string detail = "<x>" + to_utf8_lossy(text_of(request));
    node::LabSite site([&] { return node::LabReport{.cases = {{"case", false, detail}}}; });
    const std::string response = ask(site, request);

    const size_t head_size = response.find("\r\n\r\n") + 4;
    const std::string_view head = std::string_view(response).substr(0, head_size);
    const std::string_view body = std::string_view(response).substr(head_size);
    ensure(head.starts_with("HTTP/1.1 200 OK\r\n") && head.contains(fmt::format("Content-Length: {}\r\n", body.size())),
           "a response is not well-formed");
    if (head.contains("application/json")) {
        ensure(must(json::parse<node::LabReport>(body)).cases.at(0).detail == detail,
               "a report reads back differently");
    } else {
        ensure(!body.contains("<x>"), "the page holds markup that is not its own");
    }
    return true;
}

Seeds seeds() {
    return {text_bytes("GET / HTTP/1.1\r\nHost: a\r\n\r\n"), text_bytes("GET /api/lab HTTP/1.1\r\n\r\n"),
            text_bytes("POST /api/lab/run HTTP/1.1\r\n\r\n")};
}

}  // namespace

extern const Target LAB{"lab", run, seeds, node::LabSite::MAX_REQUEST_BYTES};

}  // namespace kov::fuzz
