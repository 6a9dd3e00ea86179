#pragma once

#include <chrono>
#include <string_view>

#include "net/link.h"
#include "net/link_context.h"
#include "net/peer_msg.h"
#include "node/store/persist_error.h"

/// Peer messages over a link. Errors begin with "io: ", or with "json: " for a message that does not read, and are
/// safe to print whatever the peer put into them.
namespace kov::net {

/// A failure of the link layer, as this layer reports it.
Error link_error(const Error& failure);

Result<void> send_peer_msg(LinkSession& link, const PeerMsg& message);
/// For a message that is already written.
Result<void> send_peer_json(LinkSession& link, std::string_view message);
Result<PeerMsg> recv_peer_msg(LinkSession& link);

/// Takes the next message, and fails with `complaint` unless it is an `Answer`.
template <class Answer>
Result<Answer> recv_answer(LinkSession& link, std::string_view complaint) {
    PeerMsg message = KOV_TRY(recv_peer_msg(link));
    Answer* const answer = std::get_if<Answer>(&message);
    if (!answer) return fail(node::io_error(complaint));
    return std::move(*answer);
}

template <class Answer>
Result<Answer> ask_peer(LinkSession& link, const PeerMsg& request, std::string_view complaint) {
    KOV_TRY(send_peer_msg(link, request));
    return recv_answer<Answer>(link, complaint);
}

/// The store's bare refusals, as this layer reports them.
template <class T>
Result<T> as_peer_failure(Result<T> result) {
    if (!result) return fail(node::io_error(result.error().message()));
    return result;
}

/// Refuses the greeting of a node on another network.
Result<void> check_hello(const msg::Hello& hello, const LinkContext& context);

struct PeerConnection {
    LinkSession link;
    /// The tip that the peer announced.
    uint64_t height = 0;
};

/// Links to a listener and takes its greeting. The address must be pinned, unless its host is exactly "localhost",
/// "127.0.0.1" or "::1": those are pinned on first contact.
Result<PeerConnection> connect_peer(std::string_view address, std::chrono::seconds read_limit,
                                    LinkContext& context = link_context());

}  // namespace kov::net
