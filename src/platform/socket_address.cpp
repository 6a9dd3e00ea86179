#include "platform/socket_address.h"

#include "base/scope_exit.h"
#include "platform/native_socket.h"

namespace kov::platform::native {

RawAddress::RawAddress(const SocketAddress& address) {
    const uint16_t port = std::byteswap(address.port);
    if (address.is_v6) {
        sockaddr_in6 v6{.sin6_family = AF_INET6, .sin6_port = port};
        std::memcpy(&v6.sin6_addr, address.ip.data(), sizeof v6.sin6_addr);
        std::memcpy(&storage, &v6, size = sizeof v6);
    } else {
        sockaddr_in v4{.sin_family = AF_INET, .sin_port = port};
        std::memcpy(&v4.sin_addr, address.ip.data(), sizeof v4.sin_addr);
        std::memcpy(&storage, &v4, size = sizeof v4);
    }
}

SocketAddress RawAddress::decode() const {
    SocketAddress address{.is_v6 = storage.ss_family == AF_INET6};
    if (address.is_v6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, &storage, sizeof v6);
        std::memcpy(address.ip.data(), &v6.sin6_addr, sizeof v6.sin6_addr);
        address.port = std::byteswap(v6.sin6_port);
    } else {
        sockaddr_in v4;
        std::memcpy(&v4, &storage, sizeof v4);
        std::memcpy(address.ip.data(), &v4.sin_addr, sizeof v4.sin_addr);
        address.port = std::byteswap(v4.sin_port);
    }
    return address;
}

std::optional<SocketAddress> parse_ip(const std::string& text, bool is_v6) {
    SocketAddress address{.is_v6 = is_v6};
    if (inet_pton(is_v6 ? AF_INET6 : AF_INET, text.c_str(), address.ip.data()) != 1) return std::nullopt;
    return address;
}

std::string ip_text(const SocketAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(address.is_v6 ? AF_INET6 : AF_INET, address.ip.data(), text, sizeof text);
    return text;
}

IoResult<std::vector<SocketAddress>> look_up_host(const std::string& host) {
    const addrinfo hints{.ai_socktype = SOCK_STREAM};
    addrinfo* found = nullptr;
    if (const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found); status != 0) {
        return fail(
            IoError(IoError::Kind::other, "failed to lookup address information: " + lookup_error_text(status)));
    }
    const ScopeExit release([&] { freeaddrinfo(found); });

    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        RawAddress raw;
        std::memcpy(&raw.storage, entry->ai_addr, entry->ai_addrlen);
        addresses.push_back(raw.decode());
    }
    return addresses;
}

}  // namespace kov::platform::native
