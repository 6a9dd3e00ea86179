#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string_view>

#include "net/handshake.h"
#include "net/hs_inbox.h"
#include "node/chain_store_api.h"

/// The listening side of the peer protocol. What peers can make it hold is bounded: its threads, the messages in
/// flight, and the large ones that are unpacked at once.
namespace kov::net {

inline constexpr size_t MAX_PEER_SESSIONS = 32;

/// What a listener works with. All of it must outlive the listener.
struct PeerService {
    node::ChainStoreApi& store;
    /// Without one, votes are ignored.
    SharedHsInbox* inbox = nullptr;
    /// Told, on the session's thread, why a peer was dropped. A peer that goes away or talks nonsense is not reported.
    std::function<void(const Error& reason)> on_peer_dropped{};
    const LinkContext& context = link_context();
    std::chrono::milliseconds handshake_limit = ACCEPT_LIMIT;
};

/// On the test network, and from this machine, anyone; else only the allowed and the pinned ids.
LinkAllowList who_may_link(const platform::SocketAddress& peer, const LinkContext& context);

/// Serves until it is asked to stop or accepting fails, and then ends its sessions.
Result<void> serve_peers(platform::TcpListener& listener, const PeerService& service, const std::stop_token& stop = {});

/// Binds "host:port" and serves. It returns only with a failure.
Result<void> start_chain_peer_server(std::string_view address, const PeerService& service);

}  // namespace kov::net
