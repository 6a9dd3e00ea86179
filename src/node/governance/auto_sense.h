#pragma once

#include <cstddef>
#include <optional>

#include "base/result.h"
#include "node/governance/schedule.h"
#include "types/schedules.h"

/// Lets the caps on spends, texts and packs follow the load.
namespace kov::node {

/// What waits for a block.
struct QueueFill {
    std::size_t spends = 0;
    std::size_t texts = 0;
};

/// Moves each of the three caps by a quarter: up when its queue fills 80% of it or more, down at 15% or less. No step
/// goes below the launch cap or above the hard one.
types::TrafficLive suggest_traffic_caps(const types::TrafficLive& caps, const QueueFill& fill);

/// Makes the suggestion a change of the schedule, at most once a height and never while a change waits. None when it
/// changed nothing.
Result<std::optional<types::TrafficSchedule>> auto_sense_traffic_caps(const Governor& node, const QueueFill& fill);

}  // namespace kov::node
