#include "net/peer_server.h"

#include <mutex>

#include "net/listener.h"
#include "net/peer_answers.h"
#include "net/peer_link.h"

namespace kov::net {
namespace {

constexpr std::chrono::seconds IDLE_LIMIT{30};

/// A message can unpack to many times its size. Those above this size take turns, so that 32 of them never do at once.
constexpr size_t LARGE_MESSAGE_BYTES = 1 << 20;

class PeerSessions {
public:
    explicit PeerSessions(const PeerService& service) : service_(service) {}

    Result<void> serve(platform::TcpStream socket, const std::stop_token& stop) {
        const LinkAllowList allow = who_may_link(socket.peer_address(), service_.context);
        auto link = accept_link(std::move(socket), service_.context, allow, stop, service_.handshake_limit);
        if (!link) return fail(link_error(link.error()));
        const std::stop_callback on_stop(stop, [&] { link->socket.shut_down(); });

        link->read_limit = IDLE_LIMIT;
        KOV_TRY(send_peer_msg(*link, msg::Hello{service_.store.tip_height(), service_.context.net}));
        while (KOV_TRY(serve_next_message(*link))) {
        }
        return {};
    }

private:
    /// False when the peer has gone, or sent something that does not read.
    Result<bool> serve_next_message(LinkSession& link) {
        const Result<ByteView> bytes = recv_link_message(link);
        if (!bytes) return false;

        // The turn is never held while the socket is waited for, so a slow peer delays nobody.
        std::unique_lock turn(large_message_turn_, std::defer_lock);
        if (bytes->size() > LARGE_MESSAGE_BYTES) turn.lock();
        Result<PeerMsg> message = peer_msg_from_json_bytes(*bytes);
        if (!message) return false;
        const std::optional<std::string> answer = KOV_TRY(answer_peer_msg(*std::move(message), service_));
        if (turn) turn.unlock();

        if (answer) KOV_TRY(send_peer_json(link, *answer));
        return true;
    }

    const PeerService& service_;
    std::mutex large_message_turn_;
};

}  // namespace

LinkAllowList who_may_link(const platform::SocketAddress& peer, const LinkContext& context) {
    if (peer.is_loopback() || context.net == types::ChainNet::Testnet) return {};
    LinkAllowList list{.ids = context.pins.pinned_link_ids(), .closed = true};
    list.ids.insert(list.ids.end(), context.allow.ids.begin(), context.allow.ids.end());
    return list;
}

Result<void> serve_peers(platform::TcpListener& listener, const PeerService& service, const std::stop_token& stop) {
    PeerSessions sessions(service);
    const auto serve_peer = [&](platform::TcpStream socket, const std::stop_token& session_stop) {
        const Result<void> served = sessions.serve(std::move(socket), session_stop);
        if (!served && service.on_peer_dropped && !session_stop.stop_requested())
            service.on_peer_dropped(served.error());
    };
    return prefixed(serve_connections(listener, MAX_PEER_SESSIONS, serve_peer, stop), "io");
}

Result<void> start_chain_peer_server(std::string_view address, const PeerService& service) {
    platform::TcpListener listener = KOV_TRY(prefixed(platform::TcpListener::bind(address), "io"));
    return serve_peers(listener, service);
}

}  // namespace kov::net
