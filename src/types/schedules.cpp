#include "types/schedules.h"

#include "types/digest_fields.h"

namespace kov::types {

Digest traffic_caps_seal_hash(const TrafficChange& change) {
    const TrafficLive& caps = change.caps;
    Blake2s state("kov.traffic.caps.v1");
    state.update(change.authority_id).le<uint64_t>(change.change_height).update("set");
    state.le<uint32_t>(caps.text_batch)
        .le<uint32_t>(caps.spend_txs)
        .le<uint32_t>(caps.batch_bytes)
        .le<uint32_t>(caps.body_max);
    state.le<uint32_t>(caps.packs_per_stamp).le<uint32_t>(caps.picture_plain).le<uint32_t>(caps.video_plain);
    state.le<uint64_t>(change.activate_at);
    if (!change.signer_id.is_zero() && change.signer_id != change.authority_id) {
        state.update("emergency-cut").update(change.signer_id);
    }
    if (!change.manual_ok) state.update("manual-off");
    return state.finish();
}

std::optional<Digest> traffic_schedule_seal_digest(const TrafficSchedule& schedule) {
    if (schedule.seal.empty()) return std::nullopt;
    const TrafficPending latest = schedule.pending.value_or(TrafficPending{schedule.live, schedule.last_activate_at});
    return traffic_caps_seal_hash({.authority_id = schedule.authority_id,
                                   .caps = latest.live,
                                   .activate_at = latest.activate_at,
                                   .change_height = schedule.last_change_height,
                                   .signer_id = schedule.signer_id,
                                   .manual_ok = schedule.manual_ok});
}

}  // namespace kov::types
