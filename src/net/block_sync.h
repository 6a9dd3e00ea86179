#pragma once

#include <chrono>
#include <functional>

#include "net/peer_link.h"
#include "net/sync.h"

namespace kov::net {

/// Half of what a listener waits for the next request.
inline constexpr std::chrono::seconds LONGEST_SYNC_PAUSE{15};

using SeedDialler = std::function<Result<PeerConnection>()>;

/// The block phase of sync_chain_from_seed(). However the seed answers, each step either ends the call or comes closer
/// to a bound, so a seed cannot hold it for ever.
///
/// Storing can take longer than the seed waits for a request, so a link that has lain unused for `longest_pause` is
/// replaced. The height to reach stays that of the first greeting.
Result<SyncOutcome> sync_blocks(const SeedDialler& dial, uint64_t empty_chain_from, node::ChainStoreApi& store,
                                std::chrono::milliseconds longest_pause = LONGEST_SYNC_PAUSE);

}  // namespace kov::net
