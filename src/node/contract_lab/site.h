#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "node/contract_lab/report.h"
#include "platform/socket.h"

namespace kov::node {

/// The contract lab over HTTP. Any number of threads may serve clients: requests are answered one after another, but a
/// client that is slow to ask or to listen keeps only its own thread waiting.
class LabSite {
public:
    static constexpr std::size_t MAX_REQUEST_BYTES = 4'096;
    /// For the request, and again for the whole answer.
    static constexpr std::chrono::seconds CLIENT_LIMIT{5};

    /// Makes the first run.
    explicit LabSite(std::function<LabReport()> run_cases);

    /// The whole response, always with status 200. Only the first line counts: " /run" or " /api/lab/run" anywhere in
    /// it runs the cases again, these and " /api" get the report as JSON, and all else gets the page.
    std::string answer(std::string_view request);

    /// Answers what one read brings. A client that says nothing in time gets no answer.
    void serve(platform::TcpStream client, std::chrono::milliseconds limit = CLIENT_LIMIT);

private:
    std::function<LabReport()> run_cases_;
    std::mutex mutex_;
    LabReport report_;
};

}  // namespace kov::node
