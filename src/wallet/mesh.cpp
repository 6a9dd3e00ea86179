#include "wallet/mesh.h"

#include <algorithm>

#include "base/hex.h"
#include "base/json/json.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"
#include "wallet/slots.h"

namespace kov::wallet {
namespace {

using types::MeshRegistry;
using types::MeshWallet;

Path mesh_path(const Path& data) {
    return data / "mesh.json";
}

/// Stored names are spelled anew too: the file may come from a system with other rules for case.
auto is_entry_of(const Path& data, std::string_view slot) {
    return [&data, name = slot_spelling(data, slot)](const MeshWallet& entry) {
        return slot_spelling(data, entry.name) == name;
    };
}

/// Under the lock, drops the slot's entries and saves the registry as `finish` leaves it.
Result<MeshRegistry> rewrite_without(const Path& data, std::string_view slot, const auto& finish) {
    const auto lock = KOV_TRY(platform::lock_shared_file(mesh_path(data)));
    MeshRegistry registry = KOV_TRY(load_mesh_registry(data));
    std::erase_if(registry.wallets, is_entry_of(data, slot));
    finish(registry.wallets);
    KOV_TRY(platform::write_file_atomic(mesh_path(data), json::to_pretty(registry)));
    return registry;
}

}  // namespace

Result<MeshRegistry> load_mesh_registry(const Path& data) {
    const auto text = KOV_TRY(platform::read_text_file_if_present(mesh_path(data)));
    return text ? json::parse<MeshRegistry>(*text) : MeshRegistry();
}

Result<MeshRegistry> mesh_connect_wallet(const Path& data, std::string_view slot, const WalletKeys& keys) {
    return rewrite_without(data, slot, [&](std::vector<MeshWallet>& wallets) {
        wallets.push_back({
            .name = slot_spelling(data, slot),
            .address_id_hex = to_hex(keys.address_id),
            .owner_tag_hex = to_hex(keys.material.spend_owner),
            .payment_address = keys.payment_address,
            .connected_at = fmt::format("unix:{}", platform::unix_now()),
        });
        std::ranges::stable_sort(wallets, {}, &MeshWallet::name);
    });
}

Result<MeshRegistry> mesh_disconnect_wallet(const Path& data, std::string_view slot) {
    // Asked before the lock is taken, which would create a data folder that is not there.
    if (!KOV_TRY(is_wallet_connected(data, slot))) return fail("wallet `{}` was not connected in mesh.json", slot);
    return rewrite_without(data, slot, [](std::vector<MeshWallet>&) {});
}

Result<bool> is_wallet_connected(const Path& data, std::string_view slot) {
    return std::ranges::any_of(KOV_TRY(load_mesh_registry(data)).wallets, is_entry_of(data, slot));
}

Result<bool> is_wallet_connected(const Path& data, std::string_view slot, std::string_view payment_address) {
    const MeshRegistry registry = KOV_TRY(load_mesh_registry(data));
    const auto entry = std::ranges::find_if(registry.wallets, is_entry_of(data, slot));
    return entry != registry.wallets.end() && entry->payment_address == payment_address;
}

}  // namespace kov::wallet
