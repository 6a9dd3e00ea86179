#include "types/keep.h"

#include "base/text.h"
#include "base/utf8.h"

namespace kov::types {

std::string keep_duration_choices() {
    std::string choices;
    for (const KeepDuration& keep : KEEP_DURATIONS) choices.append(choices.empty() ? "" : " ").append(keep.name);
    return choices;
}

std::optional<std::string_view> keep_duration_name(uint64_t secs) {
    for (const KeepDuration& keep : KEEP_DURATIONS) {
        if (keep.secs == secs) return keep.name;
    }
    return std::nullopt;
}

std::optional<KeepDuration> parse_keep_duration(std::string_view text) {
    const std::string name = to_ascii_lower(trim(text));
    for (const KeepDuration& keep : KEEP_DURATIONS) {
        if (keep.name == name) return keep;
    }
    return std::nullopt;
}

uint64_t snap_keep_secs(bool is_media, uint64_t secs) {
    const uint64_t longest = is_media ? MAX_MEDIA_KEEP_SECS : MAX_TEXT_KEEP_SECS;
    const auto distance = [secs](uint64_t other) { return other < secs ? secs - other : other - secs; };
    uint64_t nearest = MIN_KEEP_SECS;
    for (const KeepDuration& keep : KEEP_DURATIONS) {
        if (keep.secs <= longest && distance(keep.secs) < distance(nearest)) nearest = keep.secs;
    }
    return nearest;
}

}  // namespace kov::types
