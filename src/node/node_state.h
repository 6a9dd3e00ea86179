#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "node/chain_store.h"
#include "node/governance/schedule.h"
#include "node/mempool.h"
#include "node/store/ledger.h"
#include "platform/clock.h"
#include "platform/path.h"

namespace kov::node {

/// A data folder as one thread sees it. Only `chain_store` may be shared with other threads.
///
/// The members are copies to be read. Other threads and processes change the folder at any time, so they are changed
/// only through the functions of this library, which start from the files and not from these copies. Any function
/// that takes a NodeState by mutable reference may move `view` on, and so ends references into it.
struct NodeState {
    Path data_dir;
    types::ChainNet net = types::ChainNet::Lab;
    /// Never null, and outlives the node and its store.
    const platform::Clock* clock = nullptr;
    std::shared_ptr<ChainStore> chain_store;

    /// The whole main chain, verified: its blocks, note tree, nullifiers and sealers.
    ChainView view;
    std::uint64_t store_generation_seen = 0;
    Authority authority;

    LedgerState ledger{};
    TxMempool mempool{};
    /// Oldest first.
    std::vector<types::SealedText> pending_texts{};
    std::vector<types::SealerAdd> pending_sealers{};
    /// The texts that were dropped or have expired.
    std::set<types::TextBind> tombs{};

    /// For reading and changing the traffic caps and the media fees.
    Governor governor() { return {authority, view, view.height()}; }
    TextStore& text_store() const { return chain_store->text_store(); }
};

struct OpenOptions {
    const platform::Clock* clock = &platform::system_clock();
    /// Told the name of each stage as it ends.
    std::function<void(std::string_view stage)> on_stage{};
};

/// Opens a folder of that network, or makes it. The whole chain is verified before anything in the folder is repaired.
/// Then texts that were dropped or have expired are destroyed, for which a sealer may commit blocks.
Result<NodeState> open_node(const Path& data, types::ChainNet net, const OpenOptions& options = {});

/// The network that the folder's chain is of (types::held_chain_net()), or `unbound` for a folder that holds none yet.
types::ChainNet folder_net(const Path& data, types::ChainNet unbound = types::ChainNet::Lab);
Result<NodeState> open_node_in_folder(const Path& data, const OpenOptions& options = {});

/// Brings `view` and `ledger` up to the stored chain, whichever thread or process changed it. New blocks cost only
/// their own reading and verifying.
Result<void> resync_from_store(NodeState& node);

/// Leaves the node as opening it again would, at the cost of what has changed: for loops that work on a folder for
/// long. Only `authority`, and the ledger's policy and notes, wait until they are next used for a change.
Result<void> refresh_node(NodeState& node);

}  // namespace kov::node
