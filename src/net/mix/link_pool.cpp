#include "net/mix/link_pool.h"

#include "base/scope_exit.h"
#include "base/thread.h"

namespace kov::net {
namespace {

/// An address that finds no room here is simply tried again.
constexpr size_t MAX_PAUSED_ADDRESSES = 4'096;

}  // namespace

MixLinkPool::~MixLinkPool() {
    // The threads look at each other's lanes, so all must have ended before the first lane goes.
    std::vector<std::jthread> threads;
    const std::scoped_lock guard(mutex_);
    for (Lane& lane : lanes_) {
        lane.thread.request_stop();
        threads.push_back(std::move(lane.thread));
    }
}

bool MixLinkPool::send(const std::string& address, const MixPacket& packet) {
    const std::scoped_lock guard(mutex_);
    const auto pause = paused_until_.find(address);
    if (pause != paused_until_.end() && Clock::now() < pause->second) return false;

    Lane* const lane = find_or_open_lane(address);
    if (!lane || lane->waiting.size() >= limits_.waiting_per_address) return false;
    lane->waiting.push_back(packet);
    lane->wake->notify_one();
    return true;
}

MixLinkPool::Lane* MixLinkPool::find_or_open_lane(const std::string& address) {
    lanes_.remove_if([](const Lane& lane) { return lane.state == Lane::State::Ended; });
    for (Lane& lane : lanes_) {
        if (lane.address == address && lane.state != Lane::State::Closing) return &lane;
    }
    if (lanes_.size() - count_lanes(Lane::State::Linked) >= limits_.dials) return nullptr;

    Lane& lane = lanes_.emplace_back(Lane{address});
    auto thread = start_thread([this, &lane](const std::stop_token& stop) { run_lane(lane, stop); });
    if (!thread) {
        lanes_.pop_back();
        return nullptr;
    }
    lane.thread = *std::move(thread);
    return &lane;
}

size_t MixLinkPool::count_lanes(Lane::State state) const {
    return static_cast<size_t>(std::ranges::count(lanes_, state, &Lane::state));
}

void MixLinkPool::run_lane(Lane& lane, const std::stop_token& stop) {
    const ScopeExit end([&] {
        const std::scoped_lock guard(mutex_);
        lane.waiting.clear();
        lane.state = Lane::State::Ended;
    });
    MixLink link(lane.address, context_);
    while (const std::optional<MixPacket> packet = take_packet(lane, stop)) {
        if (!link.send_mix_packet(*packet, stop)) return record_failure(lane);
        record_success(lane);
    }
}

std::optional<MixPacket> MixLinkPool::take_packet(Lane& lane, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    if (!lane.wake->wait_for(lock, stop, limits_.idle, [&] { return !lane.waiting.empty(); })) {
        // Under the same lock that found it empty, or a packet could be left in a lane that has ended.
        lane.state = Lane::State::Closing;
        return std::nullopt;
    }
    const MixPacket packet = lane.waiting.front();
    lane.waiting.pop_front();
    return packet;
}

void MixLinkPool::record_success(Lane& lane) {
    const std::scoped_lock guard(mutex_);
    lane.last_sent = Clock::now();
    if (lane.state != Lane::State::Dialling) return;
    lane.state = Lane::State::Linked;
    if (count_lanes(Lane::State::Linked) <= limits_.links) return;

    Lane& stalest = *std::ranges::min_element(lanes_, {}, [](const Lane& other) {
        return other.state == Lane::State::Linked ? other.last_sent : Clock::time_point::max();
    });
    stalest.state = Lane::State::Closing;
    stalest.thread.request_stop();
}

void MixLinkPool::record_failure(Lane& lane) {
    const std::scoped_lock guard(mutex_);
    // A link that the pool itself has cut says nothing about its address.
    if (std::exchange(lane.state, Lane::State::Closing) == Lane::State::Closing) return;
    const auto now = Clock::now();
    std::erase_if(paused_until_, [&](const auto& pause) { return pause.second <= now; });
    if (paused_until_.size() < MAX_PAUSED_ADDRESSES) paused_until_[lane.address] = now + limits_.pause;
}

}  // namespace kov::net
