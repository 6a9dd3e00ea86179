#pragma once

#include <cstdint>
#include <string_view>

#include "net/link_context.h"
#include "node/chain_store_api.h"

/// What a node pulls from a peer. The store judges all of it; this decides only what to ask for, and when to stop.
namespace kov::net {

struct SyncOutcome {
    /// The blocks that the store accepted above the local tip; those replayed after a fork are not counted.
    uint64_t blocks_received = 0;
    uint64_t seed_height = 0;
    uint64_t local_tip = 0;

    bool operator==(const SyncOutcome&) const = default;
};

/// Takes the seed's traffic caps, blocks, texts and mix directory. Only trouble with the blocks is a failure, and those
/// stored before it stay. Where the chains differ, the store is offered the seed's branch and keeps the heavier one.
///
/// An empty chain starts asking at `empty_chain_from`. A kick file in the folder ends the call between two batches,
/// with an error that contains "kick:".
Result<SyncOutcome> sync_chain_from_seed(std::string_view address, uint64_t empty_chain_from,
                                         node::ChainStoreApi& store, LinkContext& context = link_context());

/// Asks for the bodies that the store lacks, and gives how many it stored.
Result<uint64_t> fetch_texts_from_peer(std::string_view address, node::ChainStoreApi& store,
                                       LinkContext& context = link_context());

}  // namespace kov::net
