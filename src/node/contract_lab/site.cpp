#include "node/contract_lab/site.h"

#include "base/json/json.h"
#include "node/contract_lab/page.h"

namespace kov::node {
namespace {

std::string http_response(std::string_view media_type, std::string_view body) {
    return fmt::format(
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: {}; charset=utf-8\r\n"
        "Content-Length: {}\r\n"
        "Connection: close\r\n"
        "Cache-Control: no-store\r\n"
        "\r\n"
        "{}",
        media_type, body.size(), body);
}

}  // namespace

LabSite::LabSite(std::function<LabReport()> run_cases) : run_cases_(std::move(run_cases)), report_(run_cases_()) {}

std::string LabSite::answer(std::string_view request) {
    const std::string_view line = request.substr(0, request.find('\n'));
    const bool wants_run = line.contains(" /run") || line.contains(" /api/lab/run");

    const std::scoped_lock guard(mutex_);
    if (wants_run) report_ = run_cases_();
    if (wants_run || line.contains(" /api")) return http_response("application/json", json::to_compact(report_));
    return http_response("text/html", render_lab_page(report_));
}

void LabSite::serve(platform::TcpStream client, std::chrono::milliseconds limit) {
    ByteArray<MAX_REQUEST_BYTES> request;
    client.set_deadline(std::chrono::steady_clock::now() + limit);
    const auto size = client.read_some(request);
    // Browsers open spare connections, and would take a page left on one for the answer to their next request.
    if (!size && size.error().timed_out()) return;

    const std::string response = answer(text_of(ByteView(request).first(size.value_or(0))));
    client.set_deadline(std::chrono::steady_clock::now() + limit);
    ignore_failure(client.write_all(bytes_of(response)));
}

}  // namespace kov::node
