#pragma once

#include <string>
#include <thread>
#include <utility>

#include "net/listener.h"
#include "net/peer_server.h"

/// Listeners on a free loopback port. Each runs on a thread of its own, and ends its sessions when it is dropped.
namespace kov::test {

class Loopback {
public:
    explicit Loopback(net::ConnectionHandler handler);
    explicit Loopback(net::PeerService service);

    std::string address() const { return listener_.local_address().text(); }
    /// A bare connection, on which nothing has been said.
    platform::TcpStream dial() const;

private:
    platform::TcpListener listener_;
    std::jthread thread_;
};

struct LinkPair {
    net::LinkSession caller;
    net::LinkSession answerer;
};

/// Both ends of a link between two new identities.
LinkPair linked_pair();

}  // namespace kov::test
