#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "net/mix/mix_link.h"

namespace kov::net {

struct MixPoolLimits {
    /// Beyond these, the link that has gone longest without a packet is closed.
    size_t links = 256;
    /// Counted apart from the links, so that dead addresses cannot crowd out those that work.
    size_t dials = 128;
    size_t waiting_per_address = 512;
    std::chrono::milliseconds idle = MIX_LINK_SILENCE_LIMIT / 10;
    /// How long an address that has failed is passed over.
    std::chrono::milliseconds pause = std::chrono::seconds(30);
};

/// Sends a hop's packets on. Strangers choose the addresses, so each has a thread of its own: one that is dead, slow
/// or silent holds up no other. Any number of threads may share a pool; dropping it loses what still waits.
class MixLinkPool {
public:
    /// `context` must outlive the pool.
    explicit MixLinkPool(LinkContext& context, const MixPoolLimits& limits = {}) : context_(context), limits_(limits) {}
    ~MixLinkPool();

    /// Never waits for the network. Packets for one address leave in order. False when the packet was dropped at once,
    /// for a limit or because the address has lately failed.
    bool send(const std::string& address, const MixPacket& packet);

private:
    using Clock = std::chrono::steady_clock;

    struct Lane {
        enum class State : uint8_t { Dialling, Linked, Closing, Ended };

        std::string address;
        State state = State::Dialling;
        Clock::time_point last_sent{};
        std::deque<MixPacket> waiting{};
        std::unique_ptr<std::condition_variable_any> wake = std::make_unique<std::condition_variable_any>();
        std::jthread thread{};
    };

    void run_lane(Lane& lane, const std::stop_token& stop);
    std::optional<MixPacket> take_packet(Lane& lane, const std::stop_token& stop);
    void record_success(Lane& lane);
    void record_failure(Lane& lane);

    // These expect the mutex to be held.
    Lane* find_or_open_lane(const std::string& address);
    size_t count_lanes(Lane::State state) const;

    LinkContext& context_;
    const MixPoolLimits limits_;

    std::mutex mutex_;
    std::map<std::string, Clock::time_point> paused_until_;
    /// Last, so that the threads end before what they use.
    std::list<Lane> lanes_;
};

}  // namespace kov::net
