#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "types/settings.h"
#include "wallet/keys.h"

/// "mesh.json": the connected wallets of a data folder with their public identities, so that the miner and the
/// simulation can find them without a password. Slots are recorded and looked up by their slot_spelling().
namespace kov::wallet {

/// A folder without the file has an empty registry.
Result<types::MeshRegistry> load_mesh_registry(const Path& data);

/// Adds the wallet, or replaces the entry of its slot. Both changes take the file's lock and return what they saved.
Result<types::MeshRegistry> mesh_connect_wallet(const Path& data, std::string_view slot, const WalletKeys& keys);

/// Fails, and writes nothing, when the slot is not listed.
Result<types::MeshRegistry> mesh_disconnect_wallet(const Path& data, std::string_view slot);

Result<bool> is_wallet_connected(const Path& data, std::string_view slot);

/// Whether the slot is connected and still holds the wallet of that address, not another that took its name.
Result<bool> is_wallet_connected(const Path& data, std::string_view slot, std::string_view payment_address);

}  // namespace kov::wallet
