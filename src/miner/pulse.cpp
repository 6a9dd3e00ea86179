#include "miner/pulse.h"

#include <mutex>

#include "base/thread.h"
#include "base/utf8.h"
#include "node/kick_file.h"
#include "platform/whole_file.h"

namespace kov::miner {
namespace {

constexpr std::string_view STATE_FILE = "pulse-state.txt";
constexpr std::string_view HEARTBEAT_FILE = "heartbeat.txt";
constexpr std::chrono::seconds PULSE_INTERVAL{5};

/// Keeps one thread from reading a state that another has half written, or from reporting an older one last.
std::mutex status_mutex;

void overwrite(const Path& path, std::string_view text) {
    auto file = platform::File::open(path, platform::File::Mode::create);
    if (file) ignore_failure(file->write_at(0, bytes_of(text)));
}

}  // namespace

void set_pulse_state(const Path& data, std::string_view step) {
    ignore_failure(platform::create_directories(data));
    {
        const std::lock_guard lock(status_mutex);
        overwrite(data / STATE_FILE, step);
    }
    write_heartbeat(data);
}

void write_heartbeat(const Path& data) {
    const std::lock_guard lock(status_mutex);
    const std::string step = platform::read_text_file(data / STATE_FILE).value_or("running");
    overwrite(data / HEARTBEAT_FILE, fmt::format("{}\n{}", platform::unix_now(), trim(step)));
}

Result<std::jthread> start_pulse_thread(const Path& data) {
    return start_thread([data](const std::stop_token& stop) {
        do {
            write_heartbeat(data);
        } while (sleep_unless_stopped(stop, PULSE_INTERVAL));
    });
}

bool wait_or_kick(const Path& data, std::chrono::seconds duration, const platform::Clock& clock) {
    constexpr std::chrono::seconds TICK{1};
    set_pulse_state(data, "waiting");
    for (std::chrono::seconds waited{}; waited < duration; waited += TICK) {
        // One that cannot be deleted must not do away with every pause.
        if (node::take_kick_file(data) && !node::kick_file_present(data)) return true;
        clock.sleep(TICK);
    }
    return false;
}

}  // namespace kov::miner
