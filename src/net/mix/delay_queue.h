#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

#include "net/mix/relay.h"

namespace kov::net {

inline constexpr size_t MAX_HELD_MIX_PACKETS = 100'001;

/// Holds packets until their time has come. Any number of threads may schedule while one takes.
class MixDelayQueue {
public:
    explicit MixDelayQueue(size_t capacity = MAX_HELD_MIX_PACKETS) : capacity_(capacity) {}

    /// A full queue drops the packet.
    void schedule_mix_packet(mix_step::Forward forward);

    /// Waits for the packet that is due first; of two that are due together, the one scheduled first. Nothing on a
    /// stop request.
    std::optional<mix_step::Forward> take_due(const std::stop_token& stop);

private:
    using Clock = std::chrono::steady_clock;

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable_any scheduled_;
    std::multimap<Clock::time_point, mix_step::Forward> held_;
};

}  // namespace kov::net
