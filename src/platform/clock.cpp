#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace kov::platform {
namespace {

class SystemClock final : public Clock {
public:
    UnixTime now() const override {
        const auto elapsed = std::chrono::system_clock::now().time_since_epoch();
        return static_cast<UnixTime>(std::max<int64_t>(std::chrono::floor<std::chrono::seconds>(elapsed).count(), 0));
    }

    void sleep(std::chrono::milliseconds duration) const override { std::this_thread::sleep_for(duration); }
};

}  // namespace

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace kov::platform
