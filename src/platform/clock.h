#pragma once

#include <chrono>
#include <cstdint>

namespace kov {

/// Whole seconds since 1970.
using UnixTime = uint64_t;

}  // namespace kov

namespace kov::platform {

/// The time of day, and waiting for it. Code whose tests must steer the time takes one of these; the program always
/// passes system_clock(). Elapsed time is measured with std::chrono::steady_clock instead.
class Clock {
public:
    virtual ~Clock() = default;

    /// 0 when the clock lies before 1970.
    virtual UnixTime now() const = 0;
    virtual void sleep(std::chrono::milliseconds duration) const = 0;
};

const Clock& system_clock();

inline UnixTime unix_now() {
    return system_clock().now();
}

}  // namespace kov::platform
