#include "net/mix/delay_queue.h"

namespace kov::net {

void MixDelayQueue::schedule_mix_packet(mix_step::Forward forward) {
    const std::scoped_lock guard(mutex_);
    if (held_.size() >= capacity_) return;
    const Clock::time_point due = Clock::now() + forward.hold;
    held_.emplace(due, std::move(forward));
    scheduled_.notify_one();
}

std::optional<mix_step::Forward> MixDelayQueue::take_due(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (scheduled_.wait(lock, stop, [&] { return !held_.empty(); }) && !stop.stop_requested()) {
        const Clock::time_point due = held_.begin()->first;
        if (due <= Clock::now()) return std::move(held_.extract(held_.begin()).mapped());
        scheduled_.wait_until(lock, stop, due, [&] { return held_.begin()->first < due; });
    }
    return std::nullopt;
}

}  // namespace kov::net
