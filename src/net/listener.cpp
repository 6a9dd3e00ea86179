#include "net/listener.h"

#include <atomic>
#include <list>
#include <thread>

#include "base/scope_exit.h"
#include "base/text.h"
#include "base/thread.h"

namespace kov::net {
namespace {

/// The longest that a stop request goes unnoticed.
constexpr std::chrono::milliseconds ACCEPT_POLL{50};

struct Session {
    std::atomic<bool> ended = false;
    std::jthread thread;
};

}  // namespace

platform::IoResult<void> serve_connections(platform::TcpListener& listener, size_t max_sessions,
                                           const ConnectionHandler& handler, const std::stop_token& stop) {
    std::list<Session> sessions;
    const ScopeExit stop_all([&] {
        for (Session& session : sessions) session.thread.request_stop();
    });
    while (!stop.stop_requested()) {
        std::optional<platform::TcpStream> socket = KOV_TRY(listener.accept(ACCEPT_POLL));
        sessions.remove_if([](const Session& session) { return session.ended.load(); });
        if (!socket || sessions.size() >= max_sessions) continue;

        Session& session = sessions.emplace_back();
        auto thread = start_thread([&, accepted = *std::move(socket)](const std::stop_token& session_stop) mutable {
            const ScopeExit free_slot([&] { session.ended = true; });
            handler(std::move(accepted), session_stop);
        });
        if (thread) {
            session.thread = *std::move(thread);
        } else {
            sessions.pop_back();
        }
    }
    return {};
}

bool is_public_listen_address(std::string_view address) {
    const std::string host = to_ascii_lower(address.substr(0, address.rfind(':')));
    const auto literal = platform::SocketAddress::parse(host + ":0");
    return literal ? !literal->is_loopback() : host != "localhost";
}

}  // namespace kov::net
