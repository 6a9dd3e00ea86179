#include "support/loopback.h"

#include <future>

#include "support/results.h"

namespace kov::test {
namespace {

constexpr std::string_view ANY_PORT = "127.0.0.1:0";
constexpr std::chrono::seconds PATIENCE{60};

}  // namespace

Loopback::Loopback(net::ConnectionHandler handler)
    : listener_(must(platform::TcpListener::bind(ANY_PORT))),
      thread_([this, serve = std::move(handler)](const std::stop_token& stop) {
          must(net::serve_connections(listener_, net::MAX_PEER_SESSIONS, serve, stop));
      }) {}

Loopback::Loopback(net::PeerService service)
    : listener_(must(platform::TcpListener::bind(ANY_PORT))),
      thread_([this, served = std::move(service)](const std::stop_token& stop) {
          must(net::serve_peers(listener_, served, stop));
      }) {}

platform::TcpStream Loopback::dial() const {
    platform::TcpStream socket = must(platform::TcpStream::connect(address(), PATIENCE));
    socket.set_read_timeout(PATIENCE);
    return socket;
}

LinkPair linked_pair() {
    net::LinkContext calling;
    const net::LinkContext answering;
    std::promise<net::LinkSession> answered;
    const Loopback listener([&](platform::TcpStream socket, const std::stop_token&) {
        answered.set_value(must(net::accept_link(std::move(socket), answering, {})));
    });
    return {must(net::connect_link(listener.address(), PATIENCE, net::Unpinned::Allow, calling)),
            answered.get_future().get()};
}

}  // namespace kov::test
