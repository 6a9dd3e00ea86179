#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "net/mix/delay_queue.h"
#include "net/mix/link_pool.h"
#include "net/mix/relay.h"
#include "net/mix/route_picker.h"

namespace kov::net {

/// A further connection is closed at once.
inline constexpr size_t MAX_MIX_CONNECTIONS = 512;

struct MixHopCounters {
    /// Scheduled for a next hop, whether or not they get there.
    std::atomic<uint64_t> forwarded = 0;
    /// Whole messages that ended here.
    std::atomic<uint64_t> delivered = 0;
    std::atomic<uint64_t> cover_dropped = 0;
    /// Cover packets of this hop's own making.
    std::atomic<uint64_t> hop_cover = 0;
    std::atomic<uint64_t> refused = 0;
};

struct MixHopOptions {
    /// Takes each message that ends here, on the thread of the connection that completed it.
    std::function<void(Bytes message)> on_exit;
    /// The folder from whose directory the routes of cover packets come. Without one the hop sends none.
    std::optional<Path> data{};
    /// Must outlive the hop.
    LinkContext& context = link_context();
};

/// A running hop. Dropping it ends its threads and loses the packets that it holds.
class MixHopService {
    /// Only start() can name this, so there is no hop without its threads.
    struct Unstarted {};

public:
    static Result<std::unique_ptr<MixHopService>> start(std::string_view address, MixKeyRing ring,
                                                        MixHopOptions options);
    MixHopService(Unstarted, platform::TcpListener listener, MixKeyRing ring, MixHopOptions options);

    const std::string& bound_address() const { return bound_address_; }
    const MixHopCounters& counters() const { return counters_; }

private:
    Result<void> run_on_thread(void (MixHopService::*loop)(const std::stop_token&));
    void mix_link_flusher(const std::stop_token& stop);
    void mix_accept_loop(const std::stop_token& stop);
    void mix_directory_follower(const std::stop_token& stop);
    void mix_cover_generator(const std::stop_token& stop);
    void mix_hop_worker(platform::TcpStream socket, const std::stop_token& stop);
    void handle_packet(ByteView packet);

    const MixHopOptions options_;
    platform::TcpListener listener_;
    const std::string bound_address_;
    MixHopCounters counters_;
    MixRelay relay_;
    MixDelayQueue delay_queue_;
    MixLinkPool link_pool_;
    std::optional<MixRoutePicker> cover_routes_;
    /// Last, so that they end before what they use.
    std::vector<std::jthread> threads_;
};

/// A cover packet on a random route, to be sent at once. Fails when there is no route, or it would begin at the hop
/// that has `own_address`.
Result<mix_step::Forward> make_hop_cover(MixRoutePicker& routes, std::string_view own_address, UnixTime now);

}  // namespace kov::net
