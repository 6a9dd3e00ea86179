#include "node/node_files.h"

#include "node/node_error.h"
#include "node/store/list_file.h"
#include "node/store/text_files.h"

namespace kov::node {
namespace {

constexpr std::string_view PENDING_SEALERS_FILE = "pending-sealers.json";

LedgerState corrected(LedgerState ledger, const ChainView& chain) {
    forget_notes_off_chain(ledger, chain);
    follow_chain(ledger, chain);
    return ledger;
}

}  // namespace

Result<void> take_up_ledger(NodeState& node, std::optional<StoredLedger> stored) {
    if (!stored || has_reorg_record(node.data_dir)) return save_ledger_json(node);
    const bool is_stale = !stored->matches(node.view);
    node.ledger = corrected(std::move(stored->ledger), node.view);
    // The node is right whether or not the file can be corrected, so a full disk does not keep the folder shut.
    if (is_stale) ignore_failure(save_ledger_json(node));
    return {};
}

Result<void> change_ledger(NodeState& node, const std::function<void(LedgerState&)>& change) {
    const auto lock = KOV_TRY(lock_ledger_json(node.data_dir));
    const bool switched = has_reorg_record(node.data_dir);
    // Judged by an older chain, the notes that another process has booked would look abandoned.
    KOV_TRY(as_consensus(node.chain_store->update_view(node.view, node.store_generation_seen)));
    std::optional<StoredLedger> stored;
    if (!switched) stored = KOV_TRY(load_ledger_json(node.data_dir));

    LedgerState ledger = stored ? corrected(std::move(stored->ledger), node.view) : ledger_from_chain(node.view);
    change(ledger);
    KOV_TRY(write_ledger_json(node.data_dir, ledger, node.view));
    if (switched) remove_reorg_record(node.data_dir);
    node.ledger = std::move(ledger);
    return {};
}

Result<void> save_ledger_json(NodeState& node) {
    return change_ledger(node, [](LedgerState&) {});
}

void load_pending_sealers(NodeState& node) {
    auto joins = read_list_file<types::SealerAdd>(node.data_dir / PENDING_SEALERS_FILE);
    if (joins) node.pending_sealers = *std::move(joins);
}

Result<void> change_pending_sealers(NodeState& node,
                                    const std::function<Result<void>(std::vector<types::SealerAdd>&)>& change) {
    const Path path = node.data_dir / PENDING_SEALERS_FILE;
    const auto lock = KOV_TRY(as_consensus(platform::lock_shared_file(path)));
    std::vector<types::SealerAdd> joins = KOV_TRY(as_consensus(read_list_file<types::SealerAdd>(path)));
    KOV_TRY(change(joins));
    KOV_TRY(as_consensus(platform::write_file_atomic(path, json::to_compact(joins))));
    node.pending_sealers = std::move(joins);
    return {};
}

void load_tombs(NodeState& node) {
    node.tombs.merge(read_tombs(node.data_dir));
}

void add_tombs(NodeState& node, std::span<const types::TextBind> binds) {
    node.tombs.insert(binds.begin(), binds.end());
    if (auto tombs = save_tombs(node.data_dir, binds)) node.tombs.merge(*tombs);
}

}  // namespace kov::node
