#pragma once

#include <cstdint>

#include "base/result.h"
#include "node/governance/schedule.h"
#include "types/schedules.h"
#include "types/sealed_text.h"

/// What a text, a picture and a video cost on this node. Only the folder's own authority can set that.
namespace kov::node {

/// The folder's schedule, or a free one when it has none. A change that is due is put in force, in the file too.
Result<types::MediaFeeSchedule> load_media_fee_schedule(const Governor& node);

std::uint64_t media_fee_rate_at(const types::MediaFeeSchedule& schedule, types::MediaKind media, std::uint64_t height);

/// The fee at the node's height.
Result<std::uint64_t> media_fee_for_class(const Governor& node, types::MediaKind media);

/// Seals and saves a change to `rates`, in place of any that is still waiting.
Result<types::MediaFeeSchedule> change_media_fee_schedule(const Governor& node, const types::MediaRates& rates);

}  // namespace kov::node
