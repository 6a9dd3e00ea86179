#pragma once

#include <functional>
#include <string_view>

namespace kov::proof {

/// Ordered from silent to most verbose.
enum class LogLevel { Off, Error, Warn, Info, Debug, Trace };

/// Where the proof system reports on its own work. The default one is silent, and the program uses no other.
struct Log {
    LogLevel max_level = LogLevel::Off;
    std::function<void(LogLevel level, std::string_view target, std::string_view text)> sink;

    /// Ask before formatting a record, so that a silent log costs nothing.
    bool admits(LogLevel level) const { return sink && level <= max_level; }
};

}  // namespace kov::proof
