#include "node/consensus/limits.h"

#include "types/fee.h"

namespace kov::node {

using types::MediaKind;

namespace {

constexpr std::uint32_t MIN_BODY_MAX = 2'200'000;
/// What sealing may add to a picture or a video.
constexpr std::uint64_t BODY_HEADROOM = 256u << 10;

/// The shortest ciphertexts that pay as a picture and as a video, whatever they claim to be.
constexpr std::size_t PICTURE_CLASS_BYTES = 84'032;
constexpr std::size_t VIDEO_CLASS_BYTES = 2'148'416;

Result<void> check_range(std::string_view name, std::uint32_t value, std::uint32_t low, std::uint32_t high,
                         std::string_view unit = "") {
    if (value < low || value > high) return fail("{} must be {}..={}{}", name, low, high, unit);
    return {};
}

}  // namespace

Result<void> check_traffic_live_limits(const types::TrafficLive& caps) {
    const types::TrafficLive& hard = HARD_TRAFFIC_CAPS;
    KOV_TRY(check_range("text batch", caps.text_batch, 1, hard.text_batch));
    KOV_TRY(check_range("spends per block", caps.spend_txs, 1, hard.spend_txs));
    KOV_TRY(check_range("batch bytes", caps.batch_bytes, 1, hard.batch_bytes));
    KOV_TRY(check_range("body max", caps.body_max, MIN_BODY_MAX, hard.body_max));
    KOV_TRY(check_range("packs per stamp", caps.packs_per_stamp, 1, hard.packs_per_stamp));
    KOV_TRY(check_range("picture", caps.picture_plain, MIN_PICTURE_PLAIN, hard.picture_plain, " bytes"));
    KOV_TRY(check_range("video", caps.video_plain, MIN_VIDEO_PLAIN, hard.video_plain, " bytes"));
    if (caps.body_max < caps.picture_plain + BODY_HEADROOM) return fail("picture needs a larger body_max");
    if (caps.body_max < caps.video_plain + BODY_HEADROOM) return fail("video needs a larger body_max");
    return {};
}

Result<void> check_traffic_schedule_limits(const types::TrafficSchedule& schedule) {
    KOV_TRY(check_traffic_live_limits(schedule.live));
    return schedule.pending ? check_traffic_live_limits(schedule.pending->live) : Result<void>{};
}

Result<void> check_media_rate_limits(const types::MediaRates& rates) {
    for (const MediaKind media : {MediaKind::Text, MediaKind::Picture, MediaKind::Video}) {
        if (media_rate(rates, media) > types::MAX_FEE)
            return fail("{} fee cannot go above 1 KOV", json::name_of(media));
    }
    return {};
}

Result<void> check_media_fee_limits(const types::MediaFeeSchedule& schedule) {
    KOV_TRY(check_media_rate_limits(schedule.live));
    return schedule.pending ? check_media_rate_limits(schedule.pending->rates) : Result<void>{};
}

MediaKind media_class(const types::SealedText& text) {
    if (text.media != MediaKind::Text) return text.media;
    const std::size_t size = text.enc.ciphertext.size();
    if (size >= VIDEO_CLASS_BYTES) return MediaKind::Video;
    return size >= PICTURE_CLASS_BYTES ? MediaKind::Picture : MediaKind::Text;
}

std::uint64_t media_rate(const types::MediaRates& rates, MediaKind media) {
    if (media == MediaKind::Video) return rates.video_base;
    return media == MediaKind::Picture ? rates.picture_base : rates.text_base;
}

}  // namespace kov::node
