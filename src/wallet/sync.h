#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "node/node_state.h"
#include "wallet/keys.h"
#include "wallet/rails.h"
#include "wallet/scan.h"

namespace kov::wallet {

/// An opened wallet beside the chain of its data folder. A command makes one and passes it on, so that it stretches
/// the password once, opens the node once and scans each block once.
struct SyncedWallet {
    WalletKeys keys;
    node::NodeState node;
    NoteScanner scanner{};

    /// Scans the blocks of `node` that are new to the scanner, and returns how many notes arrived.
    std::size_t catch_up() { return scanner.update(keys.material, node.view.blocks()); }

    Rails rails() const { return rails_of(node.ledger.policy, keys.material.spend_owner, scanner.holdings().balance); }
};

/// Opens the node of a data folder, with the clock and the tracing that the caller wants.
using NodeOpener = std::function<Result<node::NodeState>(const Path& data)>;

/// Opens the wallet, then the node, and scans the whole chain. A refused password leaves the node unopened.
Result<SyncedWallet> wallet_sync_notes(const Path& data, std::string_view slot, const SecretText& password,
                                       const NodeOpener& open_node);

}  // namespace kov::wallet
