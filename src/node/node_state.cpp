#include "node/node_state.h"

#include "node/next_block.h"
#include "node/node_error.h"
#include "node/node_files.h"
#include "node/spend_queue.h"
#include "node/store/text_files.h"
#include "node/text_bodies.h"
#include "node/text_queue.h"
#include "node/text_removal.h"
#include "types/chain_net.h"

namespace kov::node {
namespace {

void load_queues(NodeState& node) {
    load_tombs(node);
    load_pending_texts(node);
    load_pending_sealers(node);
}

Result<void> remove_expired_texts(NodeState& node) {
    // A block that cannot be made now is made by a later opening, or by another sealer.
    ignore_failure(drop_expired_texts(node, node.clock->now()));
    KOV_TRY(prune_expired_texts(node, chain_time(node.view)));
    return {};
}

}  // namespace

Result<NodeState> open_node(const Path& data, types::ChainNet net, const OpenOptions& options) {
    const auto ended = [&](std::string_view stage) {
        if (options.on_stage) options.on_stage(stage);
    };
    KOV_TRY(as_consensus(types::ensure_chain_net(data, net)));
    std::optional<StoredLedger> ledger = KOV_TRY(load_ledger_json(data));
    ended("ledger loaded");

    auto store = std::make_shared<ChainStore>(data, net, *options.clock);
    ChainView view;
    std::uint64_t generation = 0;
    const Result<void> loaded = store->update_view(view, generation);
    ended("chain file loaded and linked");
    KOV_TRY(as_consensus(loaded));
    ended("chain rebuilt");

    Authority authority = KOV_TRY(as_consensus(Authority::open(data, view)));
    NodeState node{data, net, options.clock, std::move(store), std::move(view), generation, std::move(authority)};
    // From here on the chain may change under the node, and the ledger must be there to follow it.
    KOV_TRY(take_up_ledger(node, std::move(ledger)));
    if (!has_tombs_file(data)) add_tombs(node, {});
    load_queues(node);
    ended("authority and text loaded");

    KOV_TRY(restore_chain_text_bodies(node));
    ended("text restored");
    KOV_TRY(replay_text_drops(node));
    ended("drops replayed");
    load_mempool_json(node);
    ended("notes checked");
    KOV_TRY(remove_expired_texts(node));
    ended("expired text pruned");
    return node;
}

types::ChainNet folder_net(const Path& data, types::ChainNet unbound) {
    return types::held_chain_net(data).value_or(unbound);
}

Result<NodeState> open_node_in_folder(const Path& data, const OpenOptions& options) {
    return open_node(data, folder_net(data), options);
}

Result<void> resync_from_store(NodeState& node) {
    const std::uint64_t generation = node.store_generation_seen;
    KOV_TRY(as_consensus(node.chain_store->update_view(node.view, node.store_generation_seen)));
    follow_chain(node.ledger, node.view);
    if (node.store_generation_seen == generation) return {};
    return take_up_ledger(node, KOV_TRY(load_ledger_json(node.data_dir)));
}

Result<void> refresh_node(NodeState& node) {
    KOV_TRY(resync_from_store(node));
    load_queues(node);
    KOV_TRY(replay_text_drops(node));
    load_mempool_json(node);
    return remove_expired_texts(node);
}

}  // namespace kov::node
