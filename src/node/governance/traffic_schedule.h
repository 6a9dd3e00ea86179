#pragma once

#include "base/result.h"
#include "node/governance/schedule.h"
#include "types/schedules.h"

/// The traffic caps belong to one sealer, the schedule's stamp. It alone may raise them; any live sealer may cut them.
namespace kov::node {

/// Whether any one cap goes up. Every other change is a cut, even one that changes nothing.
bool is_traffic_raise(const types::TrafficLive& from, const types::TrafficLive& to);

/// The folder's schedule with its seal verified, or the launch caps under this node's stamp when it has none. A change
/// that is due is put in force, in the file too.
Result<types::TrafficSchedule> load_traffic_schedule(const Governor& node);

/// The caps in force at the node's height.
Result<types::TrafficLive> effective_traffic_caps(const Governor& node);

/// Seals and saves a change to `caps`, in place of any that is still waiting.
Result<types::TrafficSchedule> change_traffic_schedule(const Governor& node, const types::TrafficLive& caps);

Result<types::TrafficSchedule> set_traffic_auto_sense(const Governor& node, bool on);

/// Stores a peer's schedule if it is sealed by someone who may seal it and is no older than the folder's own. One
/// without a seal is passed over.
Result<void> accept_traffic_schedule(const Path& data, types::TrafficSchedule schedule, const SealerSet& sealers);

}  // namespace kov::node
