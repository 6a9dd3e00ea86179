#pragma once

#include <string>
#include <string_view>

#include "node/consensus/chain_view.h"
#include "platform/path.h"
#include "types/settings.h"
#include "wallet/scan.h"

/// Whom a block pays.
namespace kov::miner {

/// What the work hash covers of the payout. A text that is no address gives an id all the same, as a label to race
/// under, but no block can pay it.
types::Digest miner_payout_id(std::string_view payout);

/// Opens the wallet and records it in the mesh registry, without which it earns nothing.
Result<wallet::WalletKeys> unlock_payout_address(const Path& data, std::string_view slot, const SecretText& password);

/// Makes `config` pay that address. `slot` is the local wallet that owns it, or empty.
void connect_payout(types::MinerConfig& config, const Path& data, std::string_view slot, std::string_view address);

/// Refuses to mine for nobody. It looks only at the prefix of the address.
Result<void> require_payout_address(const types::MinerConfig& config);

/// The payout wallet's slot, or "(external)".
std::string_view payout_name(const types::MinerConfig& config);

/// A local wallet whose balance the miner shows. Mining itself needs only its address, so it may be one that did not
/// open; the password is then not tried again, which would lock the owner out.
class PayoutWallet {
public:
    explicit PayoutWallet(Result<wallet::WalletKeys> keys) : keys_(std::move(keys)) {}

    /// Scans the blocks that are new to it. Fails only with the reason why the wallet did not open.
    Result<wallet::Holdings> holdings(const node::ChainView& chain);

private:
    Result<wallet::WalletKeys> keys_;
    wallet::NoteScanner scanner_;
};

}  // namespace kov::miner
