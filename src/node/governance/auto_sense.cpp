#include "node/governance/auto_sense.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "node/consensus/limits.h"
#include "node/governance/traffic_schedule.h"

namespace kov::node {

using types::TrafficLive;

namespace {

constexpr std::uint64_t GROW_FROM_PERCENT = 80;
constexpr std::uint64_t SHRINK_UP_TO_PERCENT = 15;

std::uint32_t sense_cap_step(std::uint32_t cap, std::uint64_t count, std::uint32_t floor, std::uint32_t ceiling) {
    if (cap == 0) return cap;
    const std::uint64_t percent = saturating_mul(count, 100) / cap;
    if (percent >= GROW_FROM_PERCENT) return std::clamp(saturating_add(cap, std::max(cap / 4, 1u)), floor, ceiling);
    if (percent <= SHRINK_UP_TO_PERCENT && cap > floor) return std::max(cap - cap / 4, floor);
    return cap;
}

}  // namespace

TrafficLive suggest_traffic_caps(const TrafficLive& caps, const QueueFill& fill) {
    TrafficLive next = caps;
    const auto step = [&next](std::uint32_t TrafficLive::* cap, std::size_t count) {
        next.*cap = sense_cap_step(next.*cap, count, LAUNCH_TRAFFIC_CAPS.*cap, HARD_TRAFFIC_CAPS.*cap);
    };
    step(&TrafficLive::spend_txs, fill.spends);
    step(&TrafficLive::text_batch, fill.texts);
    step(&TrafficLive::packs_per_stamp, fill.texts);
    return next;
}

Result<std::optional<types::TrafficSchedule>> auto_sense_traffic_caps(const Governor& node, const QueueFill& fill) {
    const types::TrafficSchedule schedule = KOV_TRY(load_traffic_schedule(node));
    const bool changed_at_this_height = node.height != 0 && node.height == schedule.last_change_height;
    if (schedule.pending || !schedule.auto_sense || changed_at_this_height) return std::nullopt;

    const TrafficLive next = suggest_traffic_caps(schedule.live, fill);
    if (next == schedule.live) return std::nullopt;
    if (is_traffic_raise(schedule.live, next) && node.authority.sovereign_id() != schedule.authority_id) {
        return std::nullopt;
    }
    return KOV_TRY(change_traffic_schedule(node, next));
}

}  // namespace kov::node
