#pragma once

// The address calls are the same on both systems, and only their headers differ.
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

#include "platform/socket.h"

namespace kov::platform::native {

/// An address in the form that the socket calls take and fill.
struct RawAddress {
    RawAddress() = default;
    explicit RawAddress(const SocketAddress& address);

    SocketAddress decode() const;
    sockaddr* get() { return reinterpret_cast<sockaddr*>(&storage); }

    sockaddr_storage storage{};
    socklen_t size = sizeof storage;
};

/// What a status of getaddrinfo() means.
std::string lookup_error_text(int status);

}  // namespace kov::platform::native
