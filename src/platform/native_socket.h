#pragma once

#include "platform/socket.h"

// The socket calls of the operating system. Every socket is non-blocking; the portable half does the waiting.

namespace kov::platform::native {

enum class Readiness { to_read, to_write };

std::optional<SocketAddress> parse_ip(const std::string& text, bool is_v6);
std::string ip_text(const SocketAddress& address);
IoResult<std::vector<SocketAddress>> look_up_host(const std::string& host);

/// Begins to connect. Once the socket is ready to write, connect_outcome() tells how that went.
IoResult<Handle> start_connecting(const SocketAddress& address);
IoResult<void> connect_outcome(const Handle& socket);

IoResult<Handle> listen_on(const SocketAddress& address);
IoResult<SocketAddress> local_address(const Handle& socket);
/// Nothing when no connection is waiting after all.
IoResult<std::optional<Handle>> accept_waiting(const Handle& listener, SocketAddress& peer);

/// True when the socket is ready or has failed. False when the time passed, or the wait was interrupted.
IoResult<bool> wait_until_ready(const Handle& socket, Readiness readiness, std::chrono::milliseconds limit);

/// Both give nothing when they would have to wait.
IoResult<std::optional<size_t>> receive(const Handle& socket, ByteSpan out);
IoResult<std::optional<size_t>> send(const Handle& socket, ByteView bytes);

void shut_down(const Handle& socket);

}  // namespace kov::platform::native
