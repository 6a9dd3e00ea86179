#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/file_lock.h"
#include "types/schedules.h"

/// "traffic-caps.json" and "media-fees.json". Who may change them, and when a change takes effect, is decided in
/// node/governance. Whoever writes one holds its lock from before reading it.
namespace kov::node {

/// None when there is no file. Fails for one that is unreadable, damaged or outside the limits; no seal is verified.
Result<std::optional<types::TrafficSchedule>> read_traffic_schedule_file(const std::filesystem::path& data);
Result<std::optional<types::MediaFeeSchedule>> read_media_fee_file(const std::filesystem::path& data);

/// The caps that the file has in force, or the launch caps when there is no usable file.
types::TrafficLive read_traffic_caps(const std::filesystem::path& data);
/// The caps to judge the block of that height by. The file knows only the latest change, and an honest block must not
/// be refused for that: one from before the change has only the hard caps, and a raise counts as soon as it is due.
types::TrafficLive read_caps_for_block(const std::filesystem::path& data, std::uint64_t height);
/// The rates that the file has in force, or no fees when the file is missing or does not parse.
types::MediaRates read_media_fee_schedule(const std::filesystem::path& data);

Result<platform::FileLockGuard> lock_traffic_schedule_file(const std::filesystem::path& data);
Result<platform::FileLockGuard> lock_media_fee_file(const std::filesystem::path& data);

/// Both refuse a schedule that is outside the limits.
Result<void> save_traffic_schedule(const std::filesystem::path& data, const types::TrafficSchedule& schedule);
Result<void> save_media_fee_schedule(const std::filesystem::path& data, const types::MediaFeeSchedule& schedule);

}  // namespace kov::node
