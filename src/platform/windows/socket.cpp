#include "platform/native_socket.h"
#include "platform/socket_address.h"
#include "platform/windows/system_call.h"

namespace kov::platform::native {
namespace {

SOCKET raw_socket(const Handle& handle) {
    return static_cast<SOCKET>(handle.get());
}

IoResult<Handle> adopt_socket(SOCKET opened) {
    if (opened == INVALID_SOCKET) return last_error();
    Handle socket(static_cast<Handle::Value>(opened),
                  [](Handle::Value value) noexcept { closesocket(static_cast<SOCKET>(value)); });
    u_long on = 1;
    KOV_TRY(succeeded(ioctlsocket(opened, FIONBIO, &on) == 0));
    setsockopt(opened, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    return socket;
}

IoResult<Handle> open_socket(const RawAddress& raw) {
    return adopt_socket(WSASocketW(raw.storage.ss_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
}

bool would_block() {
    return WSAGetLastError() == WSAEWOULDBLOCK;
}

IoResult<std::optional<size_t>> transferred(int count) {
    if (count >= 0) return std::optional(static_cast<size_t>(count));
    if (would_block()) return std::nullopt;
    return last_error();
}

}  // namespace

std::string lookup_error_text(int status) {
    return error_text(static_cast<DWORD>(status));
}

IoResult<Handle> start_connecting(const SocketAddress& address) {
    RawAddress raw(address);
    Handle socket = KOV_TRY(open_socket(raw));
    KOV_TRY(succeeded(connect(raw_socket(socket), raw.get(), raw.size) == 0 || would_block()));
    return socket;
}

IoResult<void> connect_outcome(const Handle& socket) {
    DWORD error = 0;
    int size = sizeof error;
    KOV_TRY(
        succeeded(getsockopt(raw_socket(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) == 0));
    if (error != 0) return error_from_code(error);
    return {};
}

IoResult<Handle> listen_on(const SocketAddress& address) {
    // No SO_REUSEADDR: here it would let a second listener take a port that is in use.
    RawAddress raw(address);
    Handle socket = KOV_TRY(open_socket(raw));
    KOV_TRY(
        succeeded(bind(raw_socket(socket), raw.get(), raw.size) == 0 && listen(raw_socket(socket), SOMAXCONN) == 0));
    return socket;
}

IoResult<SocketAddress> local_address(const Handle& socket) {
    RawAddress raw;
    KOV_TRY(succeeded(getsockname(raw_socket(socket), raw.get(), &raw.size) == 0));
    return raw.decode();
}

IoResult<std::optional<Handle>> accept_waiting(const Handle& listener, SocketAddress& peer) {
    RawAddress raw;
    const SOCKET accepted = accept(raw_socket(listener), raw.get(), &raw.size);
    if (accepted == INVALID_SOCKET && (would_block() || WSAGetLastError() == WSAECONNRESET)) return std::nullopt;
    peer = raw.decode();
    return std::optional(KOV_TRY(adopt_socket(accepted)));
}

IoResult<bool> wait_until_ready(const Handle& socket, Readiness readiness, std::chrono::milliseconds limit) {
    // select(), because WSAPoll() on older systems never reports a connection that was refused.
    fd_set wanted{.fd_count = 1, .fd_array = {raw_socket(socket)}};
    fd_set failed = wanted;
    const auto milliseconds = static_cast<long>(limit.count());
    timeval timeout{.tv_sec = milliseconds / 1000, .tv_usec = milliseconds % 1000 * 1000};
    const int ready = readiness == Readiness::to_read ? select(0, &wanted, nullptr, nullptr, &timeout)
                                                      : select(0, nullptr, &wanted, &failed, &timeout);
    if (ready == SOCKET_ERROR) return last_error();
    return ready > 0;
}

IoResult<std::optional<size_t>> receive(const Handle& socket, ByteSpan out) {
    return transferred(
        recv(raw_socket(socket), reinterpret_cast<char*>(out.data()), static_cast<int>(transfer_size(out.size())), 0));
}

IoResult<std::optional<size_t>> send(const Handle& socket, ByteView bytes) {
    return transferred(
        ::send(raw_socket(socket), text_of(bytes).data(), static_cast<int>(transfer_size(bytes.size())), 0));
}

void shut_down(const Handle& socket) {
    shutdown(raw_socket(socket), SD_BOTH);
}

}  // namespace kov::platform::native
