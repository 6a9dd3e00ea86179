#pragma once

#include <string_view>
#include <thread>

#include "base/result.h"
#include "platform/clock.h"
#include "platform/path.h"

/// Signs of life, for whoever watches a long-running command from outside. "pulse-state.txt" names the step that it is
/// in, and "heartbeat.txt" holds the time and that name.
///
/// Any thread may call these. They are not worth stopping for, so no failure is reported, and nothing is flushed.
namespace kov::miner {

/// Also writes the heartbeat.
void set_pulse_state(const Path& data, std::string_view step);

void write_heartbeat(const Path& data);

/// Writes the heartbeat every five seconds for as long as the handle is kept.
Result<std::jthread> start_pulse_thread(const Path& data);

/// Sleeps in the step "waiting". True when a kick file, which it deletes, ended the wait early.
bool wait_or_kick(const Path& data, std::chrono::seconds duration, const platform::Clock& clock);

}  // namespace kov::miner
