#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// How long nodes keep a sealed text: always one of twenty named durations.
namespace kov::types {

struct KeepDuration {
    std::string_view name;
    uint64_t secs;

    bool operator==(const KeepDuration&) const = default;
};

inline constexpr uint64_t MINUTE_SECS = 60;
inline constexpr uint64_t HOUR_SECS = 60 * MINUTE_SECS;
inline constexpr uint64_t DAY_SECS = 24 * HOUR_SECS;

inline constexpr uint64_t MIN_KEEP_SECS = 5 * MINUTE_SECS;
inline constexpr uint64_t MAX_MEDIA_KEEP_SECS = 28 * DAY_SECS;
inline constexpr uint64_t MAX_TEXT_KEEP_SECS = 730 * DAY_SECS;

/// Shortest first. A month is 30 days, but twelve of them make a year.
inline constexpr std::array<KeepDuration, 20> KEEP_DURATIONS{{
    {"5m", MIN_KEEP_SECS},    {"10m", 10 * MINUTE_SECS},    {"1h", HOUR_SECS},
    {"2h", 2 * HOUR_SECS},    {"12h", 12 * HOUR_SECS},      {"1d", DAY_SECS},
    {"2d", 2 * DAY_SECS},     {"3d", 3 * DAY_SECS},         {"7d", 7 * DAY_SECS},
    {"14d", 14 * DAY_SECS},   {"28d", MAX_MEDIA_KEEP_SECS}, {"1mo", 30 * DAY_SECS},
    {"2mo", 60 * DAY_SECS},   {"3mo", 90 * DAY_SECS},       {"4mo", 120 * DAY_SECS},
    {"5mo", 150 * DAY_SECS},  {"6mo", 180 * DAY_SECS},      {"10mo", 300 * DAY_SECS},
    {"12mo", 365 * DAY_SECS}, {"2y", MAX_TEXT_KEEP_SECS},
}};

/// The names, separated by spaces.
std::string keep_duration_choices();
/// None unless `secs` is exactly one of the durations.
std::optional<std::string_view> keep_duration_name(uint64_t secs);
/// Ignores case and surrounding white space.
std::optional<KeepDuration> parse_keep_duration(std::string_view text);
/// The nearest duration that is allowed for a text, or for a picture or video; the shorter of two equally near.
uint64_t snap_keep_secs(bool is_media, uint64_t secs);

}  // namespace kov::types
