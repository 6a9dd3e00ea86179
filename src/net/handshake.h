#pragma once

#include <chrono>
#include <stop_token>
#include <string_view>

#include "net/link.h"
#include "net/link_context.h"

/// Opens links: five messages and three X-Wing encapsulations prove both identities and agree a key for each
/// direction. An onlooker learns neither identity, and an impostor does not learn the caller's.
namespace kov::net {

/// For the whole of an accepted handshake, so that strangers cannot sit on a listener's threads.
inline constexpr std::chrono::seconds ACCEPT_LIMIT{10};

/// What to do about an address that has no pin. A pin that exists is always checked.
enum class Unpinned : uint8_t {
    Refuse,
    /// Trust the key that it shows, and pin it.
    Pin,
    /// Link and save nothing: for addresses that a stranger chose, since a pinned key may open links to this node.
    Allow,
};

/// Dials "host:port". The link keeps `read_limit`. Failures of the handshake itself begin with "link: ", and a stop
/// request ends it at once.
Result<LinkSession> connect_link(std::string_view address, std::chrono::seconds read_limit, Unpinned unpinned,
                                 LinkContext& context = link_context(), const std::stop_token& stop = {},
                                 std::chrono::milliseconds handshake_limit = LINK_READ_LIMIT);

/// Answers a connection that a listener has accepted. A stop request ends the handshake at once.
Result<LinkSession> accept_link(platform::TcpStream socket, const LinkContext& context, const LinkAllowList& allow,
                                const std::stop_token& stop = {}, std::chrono::milliseconds limit = ACCEPT_LIMIT);

}  // namespace kov::net
