#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "node/governance/authority.h"
#include "types/sealer.h"

/// A machine becomes a sealer by an offer, which a live sealer queues and puts into the next block that it stamps.
namespace kov::node {

/// This machine's offer, sealed with both of its keys. `payout_address` receives its share of the blocks it stamps.
Result<types::SealerAdd> make_sealer_offer(Authority& authority, const ChainView& chain,
                                           std::string_view payout_address);

/// Checks an offer and adds it to `queue`, unless that sealer is queued already. Saving the queue is up to the caller.
Result<void> queue_sealer_join(std::vector<types::SealerAdd>& queue, types::SealerAdd offer, const SealerSet& sealers);

}  // namespace kov::node
