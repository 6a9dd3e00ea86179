#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

#include "base/result.h"

namespace kov {

/// Starts a thread. A panic in it is reported (base/panic.h) and ends only that thread. Dropping the handle asks the
/// thread to stop and waits for it.
Result<std::jthread> start_thread(std::move_only_function<void(const std::stop_token&)> body);

/// Sleeps, but wakes when asked to stop. True when the whole time passed.
bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::nanoseconds duration);

}  // namespace kov
