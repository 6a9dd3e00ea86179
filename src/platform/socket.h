#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "platform/handle.h"
#include "platform/io_error.h"

namespace kov::platform {

/// An IPv4 or IPv6 address with a port.
struct SocketAddress {
    bool is_v6 = false;
    ByteArray<16> ip{};  ///< IPv4 uses the first four.
    uint16_t port = 0;

    /// "1.2.3.4:5" or "[::1]:5". A host name gives nothing.
    static std::optional<SocketAddress> parse(std::string_view text);

    /// The form that parse() reads.
    std::string text() const;
    std::string ip_text() const;
    bool is_loopback() const;

    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

/// The addresses of "host:port", where the host is a name or a literal. Never empty on success.
IoResult<std::vector<SocketAddress>> resolve_address(std::string_view host_and_port);

/// A TCP connection, with TCP_NODELAY. One thread may read while another writes.
class TcpStream {
public:
    using Duration = std::chrono::milliseconds;
    using Deadline = std::chrono::steady_clock::time_point;

    static IoResult<TcpStream> connect(const SocketAddress& address, Duration timeout);
    /// Tries each address of the host in turn, each with the whole timeout, and fails as the last one did.
    static IoResult<TcpStream> connect(std::string_view host_and_port, Duration timeout);

    /// How long a read or a write waits for any progress before it fails with timed_out. No limit at first.
    void set_read_timeout(std::optional<Duration> timeout) { read_timeout_ = timeout; }
    void set_write_timeout(std::optional<Duration> timeout) { write_timeout_ = timeout; }
    /// The moment after which every read and write fails with timed_out, even while bytes trickle.
    void set_deadline(std::optional<Deadline> deadline) { deadline_ = deadline; }

    /// At least one byte, or 0 when the peer has closed.
    IoResult<size_t> read_some(ByteSpan out);
    /// Fails with end_of_stream, "failed to fill whole buffer", when the peer closes first.
    IoResult<void> read_exact(ByteSpan out);
    IoResult<void> write_all(ByteView bytes);

    /// Whether a read would return without waiting: there are bytes, or the peer has closed.
    bool is_readable() const;
    /// Ends both directions, and wakes a thread that waits on them. Any thread may call it.
    void shut_down() const;

    const SocketAddress& peer_address() const { return peer_; }

private:
    friend class TcpListener;
    TcpStream(Handle handle, const SocketAddress& peer);
    IoResult<Deadline> wait_deadline(std::optional<Duration> timeout) const;
    IoResult<size_t> write_some(ByteView bytes);

    Handle handle_;
    SocketAddress peer_;
    std::optional<Duration> read_timeout_;
    std::optional<Duration> write_timeout_;
    std::optional<Deadline> deadline_;
};

class TcpListener {
public:
    /// Port 0 takes any free port. A port that a listener has just left can be bound again at once.
    static IoResult<TcpListener> bind(std::string_view host_and_port);

    /// Nothing when no connection came within the timeout.
    IoResult<std::optional<TcpStream>> accept(std::chrono::milliseconds timeout);

    const SocketAddress& local_address() const { return local_; }

private:
    TcpListener(Handle handle, const SocketAddress& local) : handle_(std::move(handle)), local_(local) {}

    Handle handle_;
    SocketAddress local_;
};

}  // namespace kov::platform
