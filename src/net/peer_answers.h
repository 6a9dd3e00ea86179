#pragma once

#include <optional>
#include <string>

#include "net/peer_server.h"

namespace kov::net {

/// Does what a peer's message asks of a listener, and gives the answer, as JSON, when one is due. An answer always fits
/// a link message. What the store refuses is answered or dropped; a failure means that the session must end.
Result<std::optional<std::string>> answer_peer_msg(PeerMsg message, const PeerService& service);

}  // namespace kov::net
