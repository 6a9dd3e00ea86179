#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "node/node_state.h"
#include "node/store/ledger_file.h"

/// The ledger, the queued sealer joins and the tombstones. Other processes change them too, so each is changed in
/// one way only: under its lock, from a fresh read, by an atomic replacement. The node's copy follows on success.
namespace kov::node {

/// Makes the ledger that was read from the folder the node's, and corrects it, in its file too, where it is behind
/// the chain or off it. After a fork switch, or when there was no file, a new ledger is started from the chain.
Result<void> take_up_ledger(NodeState& node, std::optional<StoredLedger> stored);
Result<void> change_ledger(NodeState& node, const std::function<void(LedgerState&)>& change);
Result<void> save_ledger_json(NodeState& node);

/// A damaged file counts as empty.
void load_pending_sealers(NodeState& node);
/// Nothing is written when `change` fails.
Result<void> change_pending_sealers(NodeState& node,
                                    const std::function<Result<void>(std::vector<types::SealerAdd>&)>& change);

void load_tombs(NodeState& node);
/// A file that cannot be written is not reported: the next opening finds the same texts ended and tries again.
void add_tombs(NodeState& node, std::span<const types::TextBind> binds);

}  // namespace kov::node
