#include "wallet/sync.h"

#include "wallet/account.h"
#include "wallet/slots.h"

namespace kov::wallet {

Result<SyncedWallet> wallet_sync_notes(const Path& data, std::string_view slot, const SecretText& password,
                                       const NodeOpener& open_node) {
    purge_wallet_state_files(data, slot);
    WalletKeys keys = KOV_TRY(open_wallet(data, slot, password));
    node::NodeState node = KOV_TRY(open_node(data));
    SyncedWallet wallet{std::move(keys), std::move(node)};
    wallet.catch_up();
    return wallet;
}

}  // namespace kov::wallet
