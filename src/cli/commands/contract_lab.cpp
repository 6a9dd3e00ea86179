#include <chrono>
#include <thread>

#include "base/json/json.h"
#include "cli/commands/commands.h"
#include "cli/output.h"
#include "net/listener.h"
#include "node/contract_lab/cases.h"
#include "node/contract_lab/site.h"

namespace kov::cli {
namespace {

constexpr Option<std::optional<std::string>> SERVE{
    .name = "serve", .help = "Serve the page on this host and port, such as 127.0.0.1:8080"};

constexpr size_t MAX_CLIENTS = 64;
/// Accepting fails while the system is short of something, and trying again at once would only spin.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};

Result<void> print_report() {
    const node::LabReport report = node::run_contract_lab_cases();
    print_line(json::to_pretty(report));
    if (!report.ok) return fail("live contract failed");
    return {};
}

Result<void> serve_page(const std::string& address) {
    node::LabSite site([] { return node::run_contract_lab_cases(); });
    platform::TcpListener listener = KOV_TRY(platform::TcpListener::bind(address));
    print_error_line("KOV public contract lab -> http://{}/", address);
    print_error_line("Tests only. No wallets. Not an audit. KOS3 spend is not quantum-safe.");

    const auto serve = [&](platform::TcpStream client, const std::stop_token&) { site.serve(std::move(client)); };
    for (;;) {
        ignore_failure(net::serve_connections(listener, MAX_CLIENTS, serve));
        std::this_thread::sleep_for(ACCEPT_PAUSE);
    }
}

Result<void> contract_lab(const Invocation& call) {
    const std::optional<std::string> address = call[SERVE];
    return address ? serve_page(*address) : print_report();
}

}  // namespace

Command contract_lab_command() {
    return {.name = "contract-lab",
            .about = "Live admit contract. Prints JSON, or serves a public test page with no wallets",
            .options = {SERVE},
            .run = contract_lab,
            .gates = Gates::None};
}

}  // namespace kov::cli
