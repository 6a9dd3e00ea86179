#pragma once

#include <cstdint>

#include "base/result.h"
#include "types/schedules.h"
#include "types/sealed_text.h"

/// The bounds within which sealers may set the traffic caps and the media fees.
namespace kov::node {

inline constexpr types::TrafficLive LAUNCH_TRAFFIC_CAPS{};

/// No schedule can go above these.
inline constexpr types::TrafficLive HARD_TRAFFIC_CAPS{
    .text_batch = 65'536,
    .spend_txs = 1'048'576,
    .batch_bytes = UINT32_MAX,
    .body_max = types::MAX_TEXT_CIPHERTEXT_BYTES,
    .packs_per_stamp = 4'096,
    .picture_plain = 50u << 20,
    .video_plain = 1u << 31,
};

/// No schedule can go below these.
inline constexpr std::uint32_t MIN_PICTURE_PLAIN = 32u << 10;
inline constexpr std::uint32_t MIN_VIDEO_PLAIN = 2u << 20;

Result<void> check_traffic_live_limits(const types::TrafficLive& caps);
/// The caps in force, then the pending ones.
Result<void> check_traffic_schedule_limits(const types::TrafficSchedule& schedule);

Result<void> check_media_rate_limits(const types::MediaRates& rates);
/// The rates in force, then the pending ones.
Result<void> check_media_fee_limits(const types::MediaFeeSchedule& schedule);

/// The class that a text pays for. A body too long for the class "text" pays as the picture or video that it could
/// hide.
types::MediaKind media_class(const types::SealedText& text);

std::uint64_t media_rate(const types::MediaRates& rates, types::MediaKind media);

}  // namespace kov::node
