#include "net/mix/directory_exchange.h"

#include <mutex>

#include "net/list_message.h"
#include "net/mix/directory.h"
#include "net/peer_link.h"

namespace kov::net {
namespace {

constexpr std::chrono::seconds PULL_READ_LIMIT{15};

}  // namespace

std::string mix_directory_message(const Path& data) {
    // A full directory takes hundreds of megabytes to read, and a listener's sessions must not each hold one.
    static std::mutex one_at_a_time;
    const std::scoped_lock guard(one_at_a_time);

    const MixDirectory directory = load_mix_directory(data, platform::unix_now()).value_or(MixDirectory{});
    ListMessage message(msg::MixDir{});
    for (const MixHopAd& ad : directory.hops) {
        if (message.add(ad) == ListMessage::Fit::Full) break;
    }
    return std::move(message).text();
}

void accept_mix_directory(const Path& data, msg::MixDir directory) {
    ignore_failure(
        add_to_mix_directory(data, std::move(directory.hops), platform::unix_now(), IfUnreadable::StartEmpty));
}

Result<size_t> pull_mix_directory_from_peer(std::string_view address, const Path& data, LinkContext& context) {
    PeerConnection peer = KOV_TRY(connect_peer(address, PULL_READ_LIMIT, context));
    KOV_TRY(send_peer_msg(peer.link, msg::GetMixDir{}));
    PeerMsg answer = KOV_TRY(recv_peer_msg(peer.link));
    msg::MixDir* const directory = std::get_if<msg::MixDir>(&answer);
    if (!directory) return 0;

    auto count = add_to_mix_directory(data, std::move(directory->hops), platform::unix_now(), IfUnreadable::Fail);
    if (!count) return fail(node::io_error(count.error().message()));
    return count;
}

}  // namespace kov::net
