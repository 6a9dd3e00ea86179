#pragma once

#include <chrono>
#include <cstdint>

#include "base/bytes.h"
#include "crypto/aead.h"
#include "net/link_identity.h"
#include "platform/page_buffer.h"
#include "platform/socket.h"

/// Whole messages over an open link, as a stream of sealed records. "net/handshake.h" opens links.
namespace kov::net {

inline constexpr size_t MAX_LINK_MESSAGE_BYTES = 8'388'608;
inline constexpr size_t MAX_RECORD_DATA_BYTES = 16'384;

inline constexpr std::chrono::seconds LINK_READ_LIMIT{90};
inline constexpr std::chrono::seconds LINK_WRITE_LIMIT{30};

/// One direction of a link. The counter never restarts, so no nonce repeats.
struct LinkCipherState {
    crypto::AeadKey key;
    uint64_t counter = 0;
};

/// Bytes that have left the socket and not yet been opened.
struct ReadAhead {
    Bytes buffer;
    size_t begin = 0;
    size_t end = 0;
};

/// An open link, for one thread at a time; only socket.shut_down() may come from another. Dropping it closes the
/// socket. After a failure to send or receive it is of no further use.
///
/// A message must pass within its limit plus a second for each full record, so a peer that trickles gains little.
struct LinkSession {
    platform::TcpStream socket;
    LinkCipherState send;
    LinkCipherState recv;
    LinkId peer_id;
    std::chrono::milliseconds read_limit = LINK_READ_LIMIT;
    std::chrono::milliseconds write_limit = LINK_WRITE_LIMIT;
    ReadAhead read_ahead{};
    /// Where messages of several records are gathered. It is kept, because fresh memory costs more than the cipher.
    platform::PageBuffer gathered{};
    /// Where records are sealed before they are sent, kept for the same reason.
    Bytes sending{};
};

/// A message that is too large is refused before anything is sent, and leaves the link usable.
Result<void> send_link_message(LinkSession& link, ByteView message);
/// The bytes last until the link next receives. Of a message longer than `keep_bytes`, the rest is read and thrown
/// away.
Result<ByteView> recv_link_message(LinkSession& link, size_t keep_bytes = MAX_LINK_MESSAGE_BYTES);

/// Appends the record, length field first, to `out` and advances the state.
void seal_link_record(LinkCipherState& state, uint8_t flag, ByteView data, Bytes& out);

}  // namespace kov::net
