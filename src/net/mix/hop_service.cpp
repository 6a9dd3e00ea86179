#include "net/mix/hop_service.h"

#include "base/thread.h"
#include "net/handshake.h"
#include "net/listener.h"
#include "net/mix/delays.h"

namespace kov::net {
namespace {

constexpr std::chrono::milliseconds COVER_INTERVAL{250};
constexpr std::chrono::milliseconds ACCEPT_RETRY{100};

}  // namespace

Result<std::unique_ptr<MixHopService>> MixHopService::start(std::string_view address, MixKeyRing ring,
                                                            MixHopOptions options) {
    platform::TcpListener listener = KOV_TRY(prefixed(platform::TcpListener::bind(address), "bind {}", address));
    auto hop = std::make_unique<MixHopService>(Unstarted{}, std::move(listener), std::move(ring), std::move(options));
    KOV_TRY(hop->run_on_thread(&MixHopService::mix_link_flusher));
    KOV_TRY(hop->run_on_thread(&MixHopService::mix_accept_loop));
    if (hop->options_.data) {
        hop->cover_routes_.emplace(*hop->options_.data);
        KOV_TRY(hop->run_on_thread(&MixHopService::mix_directory_follower));
        KOV_TRY(hop->run_on_thread(&MixHopService::mix_cover_generator));
    }
    return hop;
}

MixHopService::MixHopService(Unstarted, platform::TcpListener listener, MixKeyRing ring, MixHopOptions options)
    : options_(std::move(options)),
      listener_(std::move(listener)),
      bound_address_(listener_.local_address().text()),
      relay_(std::move(ring)),
      link_pool_(options_.context) {}

Result<void> MixHopService::run_on_thread(void (MixHopService::*loop)(const std::stop_token&)) {
    threads_.push_back(KOV_TRY(start_thread(std::bind_front(loop, this))));
    return {};
}

void MixHopService::mix_link_flusher(const std::stop_token& stop) {
    while (const auto due = delay_queue_.take_due(stop)) link_pool_.send(due->address, due->packet);
}

void MixHopService::mix_accept_loop(const std::stop_token& stop) {
    const ConnectionHandler worker = std::bind_front(&MixHopService::mix_hop_worker, this);
    do {
        ignore_failure(serve_connections(listener_, MAX_MIX_CONNECTIONS, worker, stop));
    } while (sleep_unless_stopped(stop, ACCEPT_RETRY));
}

/// Apart from the generator: a gap in the cover would show an onlooker which packets are real.
void MixHopService::mix_directory_follower(const std::stop_token& stop) {
    do {
        ignore_failure(cover_routes_->follow_directory(platform::unix_now()));
    } while (sleep_unless_stopped(stop, COVER_INTERVAL));
}

void MixHopService::mix_cover_generator(const std::stop_token& stop) {
    while (sleep_unless_stopped(stop, COVER_INTERVAL)) {
        auto cover = make_hop_cover(*cover_routes_, bound_address_, platform::unix_now());
        if (!cover) continue;
        ++counters_.hop_cover;
        delay_queue_.schedule_mix_packet(*std::move(cover));
    }
}

void MixHopService::mix_hop_worker(platform::TcpStream socket, const std::stop_token& stop) {
    auto link = accept_link(std::move(socket), options_.context, options_.context.allow, stop);
    if (!link) return;
    link->read_limit = MIX_LINK_SILENCE_LIMIT;
    const std::stop_callback on_stop(stop, [&] { link->socket.shut_down(); });
    while (!stop.stop_requested()) {
        // One byte more than a packet is enough to refuse anything longer.
        const auto packet = recv_link_message(*link, MIX_PACKET_BYTES + 1);
        if (!packet) return;
        handle_packet(*packet);
    }
}

void MixHopService::handle_packet(ByteView packet) {
    Result<MixStep> step = relay_.process(packet);
    if (!step) {
        ++counters_.refused;
    } else if (auto* const forward = std::get_if<mix_step::Forward>(&*step)) {
        ++counters_.forwarded;
        delay_queue_.schedule_mix_packet(std::move(*forward));
    } else if (auto* const deliver = std::get_if<mix_step::Deliver>(&*step)) {
        ++counters_.delivered;
        options_.on_exit(std::move(deliver->message));
    } else if (std::holds_alternative<mix_step::DropCover>(*step)) {
        ++counters_.cover_dropped;
    }
}

Result<mix_step::Forward> make_hop_cover(MixRoutePicker& routes, std::string_view own_address, UnixTime now) {
    const MixRoute route = KOV_TRY(routes.pick_mix_route(now));
    if (route.front().addr == own_address) return fail("the route begins at this hop");
    MixHolds holds;
    for (MixHold& hold : holds) hold = draw_mix_delay(DEFAULT_MIX_HOLD_MS);
    const MixPacket packet = KOV_TRY(build_mix_packet(route, holds, make_cover_cell()));
    return mix_step::Forward{route.front().addr, MixHold::zero(), packet};
}

}  // namespace kov::net
