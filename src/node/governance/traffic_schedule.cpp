#include "node/governance/traffic_schedule.h"

#include "node/consensus/limits.h"
#include "node/consensus/verified.h"
#include "node/governance/stored_schedule.h"
#include "node/store/schedule_files.h"

namespace kov::node {

using types::SovereignId;
using types::TrafficLive;
using types::TrafficSchedule;

namespace {

TrafficLive caps_at(const TrafficSchedule& schedule, std::uint64_t height) {
    return is_change_due(schedule, height) ? schedule.pending->live : schedule.live;
}

/// The seal stays valid: it covers the latest change, whether that is pending or in force.
void promote(TrafficSchedule& schedule) {
    schedule.live = schedule.pending->live;
    schedule.pending.reset();
}

Result<void> check_live_sealer(const SovereignId& signer, const SealerSet& sealers) {
    if (!sealers.contains(signer)) return fail("only a live sealer can cut traffic caps");
    return {};
}

Result<void> check_may_change(const TrafficSchedule& schedule, const SovereignId& signer, bool raise,
                              const SealerSet& sealers) {
    if (signer == schedule.authority_id) return {};
    if (raise) return fail("only the schedule stamp can raise traffic caps");
    return check_live_sealer(signer, sealers);
}

Result<void> check_traffic_caps_signer(const TrafficSchedule& schedule, const SovereignId& signer, bool raise,
                                       const SealerSet& sealers) {
    if (signer != schedule.authority_id && signer != schedule.signer_id) {
        return fail("traffic cap seal is not the schedule stamp");
    }
    return check_may_change(schedule, signer, raise, sealers);
}

Result<void> check_own_schedule(const TrafficSchedule& schedule, const Governor& node) {
    const auto digest = types::traffic_schedule_seal_digest(schedule);
    if (!digest) {
        if (schedule.authority_id == node.authority.sovereign_id()) return {};
        return fail("traffic-caps.json authority does not match this node");
    }
    const SovereignId signer = KOV_TRY(verify_seal(*digest, schedule.seal, node.authority.retired_roots()));
    const bool raise = schedule.pending && is_traffic_raise(schedule.live, schedule.pending->live);
    return check_traffic_caps_signer(schedule, signer, raise, node.chain.sealers());
}

Result<std::optional<TrafficSchedule>> read_checked(const Governor& node) {
    auto schedule = KOV_TRY(read_traffic_schedule_file(*node.authority.data_dir()));
    if (schedule) KOV_TRY(check_own_schedule(*schedule, node));
    return schedule;
}

constexpr StoredSchedule<TrafficSchedule> STORED_CAPS{read_checked, lock_traffic_schedule_file, save_traffic_schedule,
                                                      promote};

/// Fits a peer's schedule to ours, and tells whether it is to take our place.
Result<bool> reconcile(TrafficSchedule& theirs, const SovereignId& signer, const std::optional<TrafficSchedule>& ours,
                       const SealerSet& sealers) {
    const bool ours_is_sealed = ours && !ours->seal.empty();
    const bool is_behind = ours_is_sealed && (theirs.last_change_height < ours->last_change_height ||
                                              (theirs.seal == ours->seal && theirs.pending.has_value()));
    // A pending change is all that its seal covers, so the sender's word for the caps before it counts for nothing.
    const TrafficLive before = ours ? caps_at(*ours, theirs.last_change_height) : LAUNCH_TRAFFIC_CAPS;
    const TrafficLive after = theirs.pending ? theirs.pending->live : theirs.live;
    if (theirs.pending) theirs.live = before;

    KOV_TRY(check_traffic_caps_signer(theirs, signer, !is_behind && is_traffic_raise(before, after), sealers));
    if (!sealers.empty()) KOV_TRY(check_live_sealer(signer, sealers));
    if (ours_is_sealed && theirs.authority_id != ours->authority_id) {
        return fail("traffic cap seal is not the schedule stamp");
    }
    return !is_behind && theirs != ours;
}

}  // namespace

bool is_traffic_raise(const TrafficLive& from, const TrafficLive& to) {
    return to.text_batch > from.text_batch || to.spend_txs > from.spend_txs || to.batch_bytes > from.batch_bytes ||
           to.body_max > from.body_max || to.packs_per_stamp > from.packs_per_stamp ||
           to.picture_plain > from.picture_plain || to.video_plain > from.video_plain;
}

Result<TrafficSchedule> load_traffic_schedule(const Governor& node) {
    return STORED_CAPS.load(node);
}

Result<TrafficLive> effective_traffic_caps(const Governor& node) {
    const auto stored = KOV_TRY(STORED_CAPS.load_if_present(node));
    return stored ? stored->live : LAUNCH_TRAFFIC_CAPS;
}

Result<TrafficSchedule> change_traffic_schedule(const Governor& node, const TrafficLive& caps) {
    KOV_TRY(check_traffic_live_limits(caps));
    const AuthorityLock lock = KOV_TRY(node.authority.lock());
    return STORED_CAPS.update(node, [&](TrafficSchedule& schedule) -> Result<void> {
        const SovereignId self = node.authority.sovereign_id();
        const bool raise = is_traffic_raise(schedule.live, caps);
        KOV_TRY(check_may_change(schedule, self, raise, node.chain.sealers()));

        const types::TrafficChange change{
            .authority_id = schedule.authority_id,
            .caps = caps,
            .activate_at = activation_height(node.height, raise),
            .change_height = node.height,
            .signer_id = self,
            .manual_ok = schedule.manual_ok,
        };
        schedule.seal = KOV_TRY(seal_schedule_change(node, lock, traffic_caps_seal_hash(change), self, "traffic cap"));
        schedule.pending = {.live = caps, .activate_at = change.activate_at};
        schedule.last_change_height = change.change_height;
        schedule.last_activate_at = change.activate_at;
        schedule.signer_id = self;
        return {};
    });
}

Result<TrafficSchedule> set_traffic_auto_sense(const Governor& node, bool on) {
    return STORED_CAPS.update(node, [on](TrafficSchedule& schedule) {
        schedule.auto_sense = on;
        return Result<void>{};
    });
}

Result<void> accept_traffic_schedule(const Path& data, TrafficSchedule schedule, const SealerSet& sealers) {
    KOV_TRY(check_traffic_schedule_limits(schedule));
    const auto digest = types::traffic_schedule_seal_digest(schedule);
    if (!digest) return {};
    const SovereignId signer = KOV_TRY(verify_seal(*digest, schedule.seal, {}));

    const platform::FileLockGuard lock = KOV_TRY(lock_traffic_schedule_file(data));
    const auto ours = read_traffic_schedule_file(data).value_or(std::nullopt);
    const bool replaces_ours = KOV_TRY(reconcile(schedule, signer, ours, sealers));
    return replaces_ours ? save_traffic_schedule(data, schedule) : Result<void>{};
}

}  // namespace kov::node
