#include "platform/socket.h"

#include "base/text.h"
#include "platform/native_socket.h"

namespace kov::platform {
namespace {

using namespace std::chrono_literals;
using native::Readiness;
using std::chrono::steady_clock;

/// Not every system wakes a waiting thread when another shuts the socket down, so no single wait is long.
constexpr std::chrono::milliseconds LONGEST_WAIT = 500ms;

std::unexpected<IoError> timed_out() {
    return fail(IoError(IoError::Kind::timed_out, "connection timed out"));
}

TcpStream::Deadline after(std::optional<TcpStream::Duration> timeout) {
    return timeout ? steady_clock::now() + *timeout : TcpStream::Deadline::max();
}

/// One bounded wait. True when the socket became ready; fails once the deadline has passed.
IoResult<bool> wait_once(const Handle& socket, Readiness readiness, TcpStream::Deadline deadline) {
    const auto left = deadline - steady_clock::now();
    if (left <= 0ns) return timed_out();
    return native::wait_until_ready(socket, readiness,
                                    std::min(std::chrono::ceil<std::chrono::milliseconds>(left), LONGEST_WAIT));
}

/// What the first address that works gives, or the last one's failure.
template <class Attempt>
auto for_first_working_address(std::string_view host_and_port, Attempt attempt) -> decltype(attempt(SocketAddress())) {
    const auto addresses = KOV_TRY(resolve_address(host_and_port));
    for (size_t i = 0; i + 1 < addresses.size(); ++i) {
        if (auto result = attempt(addresses[i])) return result;
    }
    return attempt(addresses.back());
}

}  // namespace

std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || text.contains('\0') || text.contains('+')) return std::nullopt;
    const auto port = parse_unsigned<uint16_t>(text.substr(colon + 1));
    std::string_view host = text.substr(0, colon);
    const bool is_v6 = host.starts_with('[') && host.ends_with(']');
    if (is_v6) host = host.substr(1, host.size() - 2);

    auto address = port ? native::parse_ip(std::string(host), is_v6) : std::nullopt;
    if (address) address->port = *port;
    return address;
}

std::string SocketAddress::text() const {
    return is_v6 ? fmt::format("[{}]:{}", ip_text(), port) : fmt::format("{}:{}", ip_text(), port);
}

std::string SocketAddress::ip_text() const {
    return native::ip_text(*this);
}

bool SocketAddress::is_loopback() const {
    return is_v6 ? all_zero(ByteView(ip).first(15)) && ip.back() == 1 : ip.front() == 127;
}

IoResult<std::vector<SocketAddress>> resolve_address(std::string_view host_and_port) {
    if (const auto literal = SocketAddress::parse(host_and_port)) return std::vector{*literal};

    const auto refuse = [](const char* reason) { return fail(IoError(IoError::Kind::other, reason)); };
    const size_t colon = host_and_port.rfind(':');
    if (colon == std::string_view::npos || host_and_port.contains('\0')) return refuse("invalid socket address");
    const auto port = parse_unsigned<uint16_t>(host_and_port.substr(colon + 1));
    if (!port) return refuse("invalid port value");

    auto addresses = KOV_TRY(native::look_up_host(std::string(host_and_port.substr(0, colon))));
    if (addresses.empty()) return refuse("peer address did not resolve");
    for (SocketAddress& address : addresses) address.port = *port;
    return addresses;
}

TcpStream::TcpStream(Handle handle, const SocketAddress& peer) : handle_(std::move(handle)), peer_(peer) {}

IoResult<TcpStream> TcpStream::connect(const SocketAddress& address, Duration timeout) {
    const Deadline deadline = after(timeout);
    Handle socket = KOV_TRY(native::start_connecting(address));
    for (bool ready = false; !ready;) ready = KOV_TRY(wait_once(socket, Readiness::to_write, deadline));
    KOV_TRY(native::connect_outcome(socket));
    return TcpStream(std::move(socket), address);
}

IoResult<TcpStream> TcpStream::connect(std::string_view host_and_port, Duration timeout) {
    return for_first_working_address(host_and_port,
                                     [&](const SocketAddress& address) { return connect(address, timeout); });
}

IoResult<TcpStream::Deadline> TcpStream::wait_deadline(std::optional<Duration> timeout) const {
    if (deadline_ && steady_clock::now() >= *deadline_) return timed_out();
    return std::min(after(timeout), deadline_.value_or(Deadline::max()));
}

IoResult<size_t> TcpStream::read_some(ByteSpan out) {
    const Deadline deadline = KOV_TRY(wait_deadline(read_timeout_));
    for (;;) {
        const auto got = KOV_TRY(native::receive(handle_, out));
        if (got) return *got;
        KOV_TRY(wait_once(handle_, Readiness::to_read, deadline));
    }
}

IoResult<void> TcpStream::read_exact(ByteSpan out) {
    while (!out.empty()) {
        const size_t got = KOV_TRY(read_some(out));
        if (got == 0) return fail(IoError(IoError::Kind::end_of_stream, "failed to fill whole buffer"));
        out = out.subspan(got);
    }
    return {};
}

IoResult<size_t> TcpStream::write_some(ByteView bytes) {
    const Deadline deadline = KOV_TRY(wait_deadline(write_timeout_));
    for (;;) {
        const auto sent = KOV_TRY(native::send(handle_, bytes));
        if (sent) return *sent;
        KOV_TRY(wait_once(handle_, Readiness::to_write, deadline));
    }
}

IoResult<void> TcpStream::write_all(ByteView bytes) {
    while (!bytes.empty()) {
        const size_t sent = KOV_TRY(write_some(bytes));
        bytes = bytes.subspan(sent);
    }
    return {};
}

bool TcpStream::is_readable() const {
    return native::wait_until_ready(handle_, Readiness::to_read, 0ms).value_or(true);
}

void TcpStream::shut_down() const {
    native::shut_down(handle_);
}

IoResult<TcpListener> TcpListener::bind(std::string_view host_and_port) {
    Handle socket = KOV_TRY(for_first_working_address(host_and_port, native::listen_on));
    const SocketAddress local = KOV_TRY(native::local_address(socket));
    return TcpListener(std::move(socket), local);
}

IoResult<std::optional<TcpStream>> TcpListener::accept(std::chrono::milliseconds timeout) {
    const bool waiting = KOV_TRY(native::wait_until_ready(handle_, Readiness::to_read, timeout));
    if (!waiting) return std::nullopt;
    SocketAddress peer;
    auto socket = KOV_TRY(native::accept_waiting(handle_, peer));
    if (!socket) return std::nullopt;
    return std::optional(TcpStream(*std::move(socket), peer));
}

}  // namespace kov::platform
