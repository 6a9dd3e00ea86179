#include "node/store/schedule_files.h"

#include <algorithm>

#include "base/json/json.h"
#include "node/consensus/limits.h"
#include "platform/whole_file.h"

namespace kov::node {

using types::MediaFeeSchedule;
using types::TrafficLive;
using types::TrafficSchedule;

namespace {

constexpr std::string_view TRAFFIC_CAPS_FILE = "traffic-caps.json";
constexpr std::string_view MEDIA_FEES_FILE = "media-fees.json";

template <class Schedule>
Result<std::optional<Schedule>> read_schedule(const Path& data, std::string_view name) {
    const auto text = KOV_TRY(prefixed(platform::read_text_file_if_present(data / name), "{} is unreadable", name));
    if (!text) return std::nullopt;
    return KOV_TRY(prefixed(json::parse<Schedule>(*text), "{} is damaged", name));
}

}  // namespace

Result<std::optional<TrafficSchedule>> read_traffic_schedule_file(const Path& data) {
    auto schedule = KOV_TRY(read_schedule<TrafficSchedule>(data, TRAFFIC_CAPS_FILE));
    if (schedule) KOV_TRY(check_traffic_schedule_limits(*schedule));
    return schedule;
}

Result<std::optional<MediaFeeSchedule>> read_media_fee_file(const Path& data) {
    auto schedule = KOV_TRY(read_schedule<MediaFeeSchedule>(data, MEDIA_FEES_FILE));
    if (schedule) KOV_TRY(check_media_fee_limits(*schedule));
    return schedule;
}

TrafficLive read_traffic_caps(const Path& data) {
    const auto schedule = read_traffic_schedule_file(data).value_or(std::nullopt);
    return schedule ? schedule->live : LAUNCH_TRAFFIC_CAPS;
}

TrafficLive read_caps_for_block(const Path& data, std::uint64_t height) {
    const auto schedule = read_traffic_schedule_file(data).value_or(std::nullopt);
    if (!schedule) return LAUNCH_TRAFFIC_CAPS;
    const auto& pending = schedule->pending;
    if (height <= (pending ? schedule->last_change_height : schedule->last_activate_at)) return HARD_TRAFFIC_CAPS;
    TrafficLive caps = schedule->live;
    if (pending && height > pending->activate_at) {
        for (const auto cap : {&TrafficLive::spend_txs, &TrafficLive::text_batch, &TrafficLive::packs_per_stamp}) {
            caps.*cap = std::max(caps.*cap, pending->live.*cap);
        }
    }
    return caps;
}

types::MediaRates read_media_fee_schedule(const Path& data) {
    const auto schedule = read_schedule<MediaFeeSchedule>(data, MEDIA_FEES_FILE).value_or(std::nullopt);
    return schedule ? schedule->live : types::MediaRates{};
}

Result<platform::FileLockGuard> lock_traffic_schedule_file(const Path& data) {
    return platform::lock_shared_file(data / TRAFFIC_CAPS_FILE);
}

Result<platform::FileLockGuard> lock_media_fee_file(const Path& data) {
    return platform::lock_shared_file(data / MEDIA_FEES_FILE);
}

Result<void> save_traffic_schedule(const Path& data, const TrafficSchedule& schedule) {
    KOV_TRY(check_traffic_schedule_limits(schedule));
    return platform::write_file_atomic(data / TRAFFIC_CAPS_FILE, json::to_pretty(schedule));
}

Result<void> save_media_fee_schedule(const Path& data, const MediaFeeSchedule& schedule) {
    KOV_TRY(check_media_fee_limits(schedule));
    return platform::write_file_atomic(data / MEDIA_FEES_FILE, json::to_pretty(schedule));
}

}  // namespace kov::node
