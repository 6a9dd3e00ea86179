#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"
#include "base/json/declare.h"
#include "types/ids.h"

/// The two schedules that sealers govern, as records only: their limits and their files belong to node/governance.
namespace kov::types {

/// Limits on what a block and a text may carry. The defaults are the caps that a chain starts with.
struct TrafficLive {
    /// Texts in one batch.
    uint32_t text_batch = 16'384;
    /// Spends in one block.
    uint32_t spend_txs = 8;
    uint32_t batch_bytes = 2'000'000;
    /// The largest sealed body, in bytes.
    uint32_t body_max = 4'000'000;
    uint32_t packs_per_stamp = 1'024;
    /// The largest picture and video before sealing, in bytes.
    uint32_t picture_plain = 3 << 20;
    uint32_t video_plain = 2 << 20;

    bool operator==(const TrafficLive&) const = default;
};

struct TrafficPending {
    TrafficLive live;
    /// The first height at which these caps are in force.
    uint64_t activate_at = 0;

    bool operator==(const TrafficPending&) const = default;
};

struct TrafficSchedule {
    uint32_t version = 1;
    SovereignId authority_id;
    TrafficLive live;
    std::optional<TrafficPending> pending;
    uint64_t last_change_height = 0;
    uint64_t last_activate_at = 0;
    bool auto_sense = true;
    /// The JSON text of an AuthoritySeal over traffic_schedule_seal_digest(); empty when unsealed.
    Bytes seal;
    /// The sealer that made the last change; all zero stands for the authority.
    SovereignId signer_id;
    bool manual_ok = true;

    bool operator==(const TrafficSchedule&) const = default;
};

/// The fee for one text, picture or video, in base units.
struct MediaRates {
    uint64_t text_base = 0;
    uint64_t picture_base = 0;
    uint64_t video_base = 0;

    bool operator==(const MediaRates&) const = default;
};

struct MediaFeePending {
    MediaRates rates;
    uint64_t activate_at = 0;

    bool operator==(const MediaFeePending&) const = default;
};

struct MediaFeeSchedule {
    uint32_t version = 1;
    SovereignId authority_id;
    MediaRates live;
    std::optional<MediaFeePending> pending;
    uint64_t last_change_height = 0;
    /// The JSON text of an AuthoritySeal; empty when unsealed.
    Bytes seal;

    bool operator==(const MediaFeeSchedule&) const = default;
};

KOV_JSON_DECLARE(TrafficLive);
KOV_JSON_DECLARE(TrafficPending);
KOV_JSON_DECLARE(TrafficSchedule);
KOV_JSON_DECLARE(MediaRates);
KOV_JSON_DECLARE(MediaFeePending);
KOV_JSON_DECLARE(MediaFeeSchedule);

/// One change of the traffic caps, as its seal covers it.
struct TrafficChange {
    SovereignId authority_id;
    TrafficLive caps;
    uint64_t activate_at = 0;
    uint64_t change_height = 0;
    /// Another sealer than the authority marks the change as an emergency cut.
    SovereignId signer_id;
    bool manual_ok = true;
};

Digest traffic_caps_seal_hash(const TrafficChange& change);

/// What the schedule's seal must sign: its latest change, pending or in force. None for an unsealed schedule.
std::optional<Digest> traffic_schedule_seal_digest(const TrafficSchedule& schedule);

}  // namespace kov::types
