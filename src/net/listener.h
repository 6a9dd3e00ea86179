#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "base/result.h"
#include "platform/socket.h"

namespace kov::net {

/// Serves one connection. It must return soon after a stop request: a std::stop_callback that shuts the socket down
/// sees to that.
using ConnectionHandler = std::function<void(platform::TcpStream socket, const std::stop_token& stop)>;

/// Runs `handler` for each connection, on as many threads as that takes. One that would be more than `max_sessions`, or
/// gets no thread, is closed at once. Returns on a stop request or when accepting fails, once every handler has
/// returned.
platform::IoResult<void> serve_connections(platform::TcpListener& listener, size_t max_sessions,
                                           const ConnectionHandler& handler, const std::stop_token& stop = {});

/// Whether other machines could reach "host:port": so for every host but localhost and the loopback literals.
bool is_public_listen_address(std::string_view address);

}  // namespace kov::net
