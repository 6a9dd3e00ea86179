#include "node/governance/media_fees.h"

#include "hash/blake2s.h"
#include "node/consensus/limits.h"
#include "node/governance/stored_schedule.h"
#include "node/store/schedule_files.h"

namespace kov::node {

using types::MediaFeeSchedule;
using types::MediaRates;

namespace {

bool is_fee_raise(const MediaRates& from, const MediaRates& to) {
    return to.text_base > from.text_base || to.picture_base > from.picture_base || to.video_base > from.video_base;
}

types::Digest media_fee_seal_hash(const types::SovereignId& signer, std::uint64_t height,
                                  const types::MediaFeePending& change) {
    return hash::Blake2s("kov.media.fee.v1")
        .update(signer)
        .le<std::uint64_t>(height)
        .update("set")
        .le<std::uint64_t>(change.rates.text_base)
        .le<std::uint64_t>(change.rates.picture_base)
        .le<std::uint64_t>(change.rates.video_base)
        .le<std::uint64_t>(change.activate_at)
        .finish();
}

Result<std::optional<MediaFeeSchedule>> read_checked(const Governor& node) {
    auto schedule = KOV_TRY(read_media_fee_file(*node.authority.data_dir()));
    if (schedule && schedule->authority_id != node.authority.sovereign_id()) {
        return fail("media-fees.json authority does not match this node");
    }
    return schedule;
}

void promote(MediaFeeSchedule& schedule) {
    schedule.live = schedule.pending->rates;
    schedule.pending.reset();
}

constexpr StoredSchedule<MediaFeeSchedule> STORED_FEES{read_checked, lock_media_fee_file, save_media_fee_schedule,
                                                       promote};

}  // namespace

Result<MediaFeeSchedule> load_media_fee_schedule(const Governor& node) {
    return STORED_FEES.load(node);
}

std::uint64_t media_fee_rate_at(const MediaFeeSchedule& schedule, types::MediaKind media, std::uint64_t height) {
    return media_rate(is_change_due(schedule, height) ? schedule.pending->rates : schedule.live, media);
}

Result<std::uint64_t> media_fee_for_class(const Governor& node, types::MediaKind media) {
    const auto stored = KOV_TRY(STORED_FEES.load_if_present(node));
    return stored ? media_fee_rate_at(*stored, media, node.height) : 0;
}

Result<MediaFeeSchedule> change_media_fee_schedule(const Governor& node, const MediaRates& rates) {
    KOV_TRY(check_media_rate_limits(rates));
    const AuthorityLock lock = KOV_TRY(node.authority.lock());
    return STORED_FEES.update(node, [&](MediaFeeSchedule& schedule) -> Result<void> {
        const types::MediaFeePending change{rates, activation_height(node.height, is_fee_raise(schedule.live, rates))};
        const types::Digest digest = media_fee_seal_hash(schedule.authority_id, node.height, change);
        schedule.seal = KOV_TRY(seal_schedule_change(node, lock, digest, schedule.authority_id, "media fee"));
        schedule.pending = change;
        schedule.last_change_height = node.height;
        return {};
    });
}

}  // namespace kov::node
