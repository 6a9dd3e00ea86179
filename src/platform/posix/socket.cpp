#include <netinet/tcp.h>
#include <poll.h>

#include "platform/native_socket.h"
#include "platform/posix/system_call.h"
#include "platform/socket_address.h"

namespace kov::platform::native {
namespace {

constexpr int SOCKET_FLAGS = SOCK_CLOEXEC | SOCK_NONBLOCK;

IoResult<Handle> open_socket(const RawAddress& raw) {
    return own_descriptor(
        KOV_TRY(system_call([&] { return ::socket(raw.storage.ss_family, SOCK_STREAM | SOCKET_FLAGS, 0); })));
}

void switch_on(const Handle& socket, int level, int option) {
    const int on = 1;
    ::setsockopt(descriptor(socket), level, option, &on, sizeof on);
}

IoResult<std::optional<size_t>> transferred(ssize_t count) {
    if (count >= 0) return std::optional(static_cast<size_t>(count));
    if (errno == EAGAIN || errno == EINTR) return std::nullopt;
    return last_error();
}

}  // namespace

std::string lookup_error_text(int status) {
    return ::gai_strerror(status);
}

IoResult<Handle> start_connecting(const SocketAddress& address) {
    RawAddress raw(address);
    Handle socket = KOV_TRY(open_socket(raw));
    switch_on(socket, IPPROTO_TCP, TCP_NODELAY);
    if (::connect(descriptor(socket), raw.get(), raw.size) != 0 && errno != EINPROGRESS && errno != EINTR)
        return last_error();
    return socket;
}

IoResult<void> connect_outcome(const Handle& socket) {
    int error = 0;
    socklen_t size = sizeof error;
    KOV_TRY(system_call([&] { return ::getsockopt(descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &size); }));
    if (error != 0) return error_from_errno(error);
    return {};
}

IoResult<Handle> listen_on(const SocketAddress& address) {
    RawAddress raw(address);
    Handle socket = KOV_TRY(open_socket(raw));
    switch_on(socket, SOL_SOCKET, SO_REUSEADDR);
    KOV_TRY(system_call([&] { return ::bind(descriptor(socket), raw.get(), raw.size); }));
    KOV_TRY(system_call([&] { return ::listen(descriptor(socket), SOMAXCONN); }));
    return socket;
}

IoResult<SocketAddress> local_address(const Handle& socket) {
    RawAddress raw;
    KOV_TRY(system_call([&] { return ::getsockname(descriptor(socket), raw.get(), &raw.size); }));
    return raw.decode();
}

IoResult<std::optional<Handle>> accept_waiting(const Handle& listener, SocketAddress& peer) {
    RawAddress raw;
    const int accepted = ::accept4(descriptor(listener), raw.get(), &raw.size, SOCKET_FLAGS);
    if (accepted == -1) {
        if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED) return std::nullopt;
        return last_error();
    }
    Handle socket = own_descriptor(accepted);
    switch_on(socket, IPPROTO_TCP, TCP_NODELAY);
    peer = raw.decode();
    return std::optional(std::move(socket));
}

IoResult<bool> wait_until_ready(const Handle& socket, Readiness readiness, std::chrono::milliseconds limit) {
    pollfd watched{.fd = descriptor(socket),
                   .events = static_cast<short>(readiness == Readiness::to_read ? POLLIN : POLLOUT)};
    const int ready = ::poll(&watched, 1, static_cast<int>(limit.count()));
    if (ready == -1 && errno != EINTR) return last_error();
    return ready > 0;
}

IoResult<std::optional<size_t>> receive(const Handle& socket, ByteSpan out) {
    return transferred(::recv(descriptor(socket), out.data(), out.size(), 0));
}

IoResult<std::optional<size_t>> send(const Handle& socket, ByteView bytes) {
    return transferred(::send(descriptor(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

void shut_down(const Handle& socket) {
    ::shutdown(descriptor(socket), SHUT_RDWR);
}

}  // namespace kov::platform::native
