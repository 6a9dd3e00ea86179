#include "net/mix/mix_link.h"

#include "net/handshake.h"

namespace kov::net {
namespace {

constexpr std::chrono::seconds READ_LIMIT{5};
constexpr int ATTEMPTS = 2;

}  // namespace

bool MixLink::send_mix_packet(const MixPacket& packet, const std::stop_token& stop) {
    // A hop never answers, so something to read is its goodbye. A write would still succeed, and lose the packet.
    if (link_ && link_->socket.is_readable()) link_.reset();

    for (int attempt = 0; attempt < ATTEMPTS && !stop.stop_requested(); ++attempt) {
        if (!link_ && !dial(stop)) return false;
        if (write(packet, stop)) return true;
        link_.reset();
    }
    return false;
}

bool MixLink::dial(const std::stop_token& stop) {
    // The hop gives up on a handshake after ACCEPT_LIMIT, so there is no point in waiting longer for one.
    auto link = connect_link(address_, READ_LIMIT, Unpinned::Allow, context_, stop, ACCEPT_LIMIT);
    if (link) link_.emplace(*std::move(link));
    return link_.has_value();
}

bool MixLink::write(const MixPacket& packet, const std::stop_token& stop) {
    const std::stop_callback on_stop(stop, [this] { link_->socket.shut_down(); });
    return send_link_message(*link_, packet).has_value();
}

}  // namespace kov::net
