#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "net/link.h"
#include "net/link_context.h"
#include "net/mix/packet.h"

namespace kov::net {

/// How long a hop waits for the next packet on a link before it closes it.
inline constexpr std::chrono::seconds MIX_LINK_SILENCE_LIMIT{600};

/// The way to one hop, for one thread at a time: a link that is opened when needed and kept for the next packet.
///
/// A pin of the address is checked, but none is ever saved: strangers choose these addresses, and a pinned key may
/// open links to this node's peer server.
class MixLink {
public:
    /// `context` must outlive it.
    MixLink(std::string address, LinkContext& context) : address_(std::move(address)), context_(context) {}

    /// True when the packet was written. A link that has broken is replaced once.
    [[nodiscard]] bool send_mix_packet(const MixPacket& packet, const std::stop_token& stop = {});

private:
    bool dial(const std::stop_token& stop);
    bool write(const MixPacket& packet, const std::stop_token& stop);

    std::string address_;
    LinkContext& context_;
    std::optional<LinkSession> link_;
};

}  // namespace kov::net
