#pragma once

#include "net/peer_link.h"
#include "net/sync.h"

namespace kov::net {

/// The block phase of sync_chain_from_seed(). However the seed answers, each step either ends the call or comes closer
/// to a bound, so a seed cannot hold it for ever.
Result<SyncOutcome> sync_blocks(PeerConnection seed, uint64_t empty_chain_from, node::ChainStoreApi& store);

}  // namespace kov::net
