#include "base/thread.h"

#include <condition_variable>
#include <mutex>

#include "base/panic.h"

namespace kov {

Result<std::jthread> start_thread(std::move_only_function<void(const std::stop_token&)> body) {
    try {
        return std::jthread([body = std::move(body)](const std::stop_token& stop) mutable {
            static_cast<void>(run_reporting_panics([&] { body(stop); }));
        });
    } catch (const std::system_error& failure) {
        return fail("start thread: {}", failure.what());
    }
}

bool sleep_unless_stopped(const std::stop_token& stop, std::chrono::nanoseconds duration) {
    std::mutex mutex;
    std::unique_lock lock(mutex);
    std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace kov
