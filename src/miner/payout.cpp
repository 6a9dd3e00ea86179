#include "miner/payout.h"

#include "hash/blake2s.h"
#include "node/consensus/emission.h"
#include "types/payment_address.h"
#include "wallet/account.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"

namespace kov::miner {

types::Digest miner_payout_id(std::string_view payout) {
    const auto address = types::parse_payment_address(payout);
    if (!address) return hash::Blake2s("kov.miner.label.v1").update(payout).finish();
    return node::payout_id_of_owner(types::address_owner_tag(*address));
}

Result<wallet::WalletKeys> unlock_payout_address(const Path& data, std::string_view slot, const SecretText& password) {
    wallet::WalletKeys keys = KOV_TRY(wallet::open_wallet(data, slot, password));
    KOV_TRY(wallet::mesh_connect_wallet(data, slot, keys));
    return keys;
}

void connect_payout(types::MinerConfig& config, const Path& data, std::string_view slot, std::string_view address) {
    config.version = types::MinerConfig().version;
    config.connected = true;
    config.payout_wallet = wallet::slot_spelling(data, slot);
    config.payout_address = address;
}

Result<void> require_payout_address(const types::MinerConfig& config) {
    if (!config.connected) {
        return fail(
            "no wallet connected. Run: miner connect --wallet <name> --pass ...   OR   miner connect --address KOV...");
    }
    if (!types::looks_like_payment_address(config.payout_address)) {
        return fail("connected miner has no valid payout address");
    }
    return {};
}

std::string_view payout_name(const types::MinerConfig& config) {
    return config.payout_wallet.empty() ? std::string_view("(external)") : config.payout_wallet;
}

Result<wallet::Holdings> PayoutWallet::holdings(const node::ChainView& chain) {
    if (!keys_) return fail(keys_.error());
    scanner_.update(keys_->material, chain.blocks());
    return scanner_.holdings();
}

}  // namespace kov::miner
