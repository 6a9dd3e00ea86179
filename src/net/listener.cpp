#include "net/listener.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "base/panic.h"
#include "base/text.h"
#include "base/thread.h"

namespace kov::net {
namespace {

/// The longest that a stop request goes unnoticed.
constexpr std::chrono::milliseconds ACCEPT_POLL{50};

/// Threads are started as they are needed and then kept: starting one costs about as much as a handshake.
class SessionPool {
public:
    SessionPool(size_t max_sessions, const ConnectionHandler& handler)
        : max_sessions_(max_sessions), handler_(handler) {}

    ~SessionPool() {
        for (std::jthread& worker : workers_) worker.request_stop();
    }

    void serve_or_close(platform::TcpStream socket) {
        std::unique_lock lock(mutex_);
        if (sessions_ == max_sessions_) return;
        if (sessions_ == workers_.size()) {
            auto worker = start_thread([this](const std::stop_token& stop) { work(stop); });
            if (!worker) return;
            workers_.push_back(*std::move(worker));
        }
        ++sessions_;
        waiting_.push_back(std::move(socket));
        lock.unlock();
        arrived_.notify_one();
    }

private:
    void work(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (arrived_.wait(lock, stop, [&] { return !waiting_.empty(); })) {
            platform::TcpStream socket = std::move(waiting_.front());
            waiting_.pop_front();
            lock.unlock();
            // A panic is reported, and ends only its own session.
            std::ignore = run_reporting_panics([&] { handler_(std::move(socket), stop); });
            lock.lock();
            --sessions_;
        }
    }

    const size_t max_sessions_;
    const ConnectionHandler& handler_;
    std::mutex mutex_;
    std::condition_variable_any arrived_;
    std::deque<platform::TcpStream> waiting_;
    /// Those that are served or waiting; never more than there are workers.
    size_t sessions_ = 0;
    std::vector<std::jthread> workers_;
};

}  // namespace

platform::IoResult<void> serve_connections(platform::TcpListener& listener, size_t max_sessions,
                                           const ConnectionHandler& handler, const std::stop_token& stop) {
    SessionPool pool(max_sessions, handler);
    while (!stop.stop_requested()) {
        if (auto socket = KOV_TRY(listener.accept(ACCEPT_POLL))) pool.serve_or_close(*std::move(socket));
    }
    return {};
}

bool is_public_listen_address(std::string_view address) {
    const std::string host = to_ascii_lower(address.substr(0, address.rfind(':')));
    const auto literal = platform::SocketAddress::parse(host + ":0");
    return literal ? !literal->is_loopback() : host != "localhost";
}

}  // namespace kov::net
