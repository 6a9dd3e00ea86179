#include "wallet/account.h"

#include "base/scope_exit.h"
#include "platform/file_lock.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "vault/private_files.h"
#include "wallet/keystore.h"
#include "wallet/mesh.h"
#include "wallet/slots.h"
#include "wallet/two_path.h"

namespace kov::wallet {
namespace {

/// Absence must be certain: a keystore that cannot be examined, or a link to an unplugged drive, may hold a seed.
Result<bool> is_present(const Path& path) {
    const auto info = platform::link_info(path);
    if (!info && !info.error().not_found()) return fail(info.error());
    return info.has_value();
}

Result<Path> existing_keystore(const Path& data, std::string_view slot) {
    Path path = KOV_TRY(keystore_path(data, slot));
    if (!KOV_TRY(is_present(path))) return fail("no keystore at {}", path_text(path));
    return path;
}

/// Keeps a change of password and a deletion apart. The lock lies beside the folder, so that it outlasts it.
Result<platform::FileLockGuard> lock_slot(const Path& wallet_folder) {
    return platform::lock_shared_file(wallet_folder);
}

void register_file_key(const Path& wallet_folder, const WalletSeed& seed) {
    vault::register_wallet_file_key(wallet_folder, vault::wallet_file_key(seed));
}

/// A slot that was seen to have no keystore, with its folder made.
class VacantSlot {
public:
    /// `advice` ends the refusal of a slot that is taken.
    static Result<VacantSlot> find(const Path& data, std::string_view slot, std::string_view advice) {
        const Path keystore = KOV_TRY(keystore_path(data, slot));
        Error taken(fmt::format("wallet already exists at {}{}", path_text(keystore), advice));
        if (KOV_TRY(is_present(keystore))) return fail(std::move(taken));
        KOV_TRY(platform::create_directories(keystore.parent_path(), platform::Access::owner));
        return VacantSlot(keystore, std::move(taken));
    }

    /// Fails like find() when another process has filled the slot meanwhile.
    Result<void> fill(const WalletKeys& keys, const SecretText& password) const {
        const KeystoreFile file = KOV_TRY(seal_keystore(keys, password));
        if (!KOV_TRY(create_keystore(keystore_, file))) return fail(taken_);
        KOV_TRY(build_two_path_identity(keystore_.parent_path(), keys.seed));
        register_file_key(keystore_.parent_path(), keys.seed);
        return {};
    }

private:
    VacantSlot(Path keystore, Error taken) : keystore_(std::move(keystore)), taken_(std::move(taken)) {}

    Path keystore_;
    Error taken_;
};

/// Writes a keystore under the new password beside the real one, and proves that what the disk holds opens.
Result<KeystoreFile> write_proven_draft(const Path& draft, const WalletKeys& keys, const SecretText& old_password,
                                        const SecretText& new_password) {
    KOV_TRY(write_keystore(draft, KOV_TRY(seal_keystore(keys, new_password))));
    KeystoreFile stored = KOV_TRY(read_keystore(draft));
    if (KOV_TRY(open_keystore(stored, new_password)) != keys.seed) {
        return fail("new password did not seal the same keys");
    }
    if (open_keystore(stored, old_password)) return fail("old password still opens the new seal");
    return stored;
}

/// What a killed writer has left would go on opening with a password that the owner has given up.
void shred_stray_keystores(const Path& keystore, const Path& draft) {
    for (const Path& original : {keystore, draft}) {
        for (const Path& stray : platform::temporary_siblings(original)) platform::scrub_and_remove_file(stray);
    }
}

}  // namespace

Result<CreatedWallet> create_wallet(const Path& data, std::string_view slot, const SecretText& password) {
    KOV_TRY(require_password(password));
    const auto vacant = KOV_TRY(VacantSlot::find(data, slot, ""));
    const auto seed = platform::random_secret<WalletSeed::size()>();
    auto backup = KOV_TRY(make_written_backup(seed, password));
    CreatedWallet wallet{derive_wallet_key_set(seed), std::move(backup)};
    KOV_TRY(vacant.fill(wallet.keys, password));
    return wallet;
}

Result<WalletKeys> restore_wallet(const Path& data, std::string_view slot, const SecretText& backup,
                                  const SecretText& password) {
    KOV_TRY(require_password(password));
    const auto vacant = KOV_TRY(VacantSlot::find(data, slot, " (move it aside to restore)"));
    WalletKeys keys = derive_wallet_key_set(KOV_TRY(open_written_backup(backup, password)));
    KOV_TRY(vacant.fill(keys, password));
    return keys;
}

Result<WalletKeys> open_wallet(const Path& data, std::string_view slot, const SecretText& password) {
    const Path keystore = KOV_TRY(existing_keystore(data, slot));
    const WalletSeed seed = KOV_TRY(open_keystore_with_lockout(keystore, password, platform::unix_now()));
    register_file_key(keystore.parent_path(), seed);
    // A wallet in a folder that cannot be written must still open.
    ignore_failure(ensure_two_path_identity(keystore.parent_path(), seed));
    return derive_wallet_key_set(seed);
}

Result<WrittenBackup> backup_wallet_phrase(const Path& data, std::string_view slot, const SecretText& password) {
    const WalletKeys keys = KOV_TRY(open_wallet(data, slot, password));
    return make_written_backup(keys.seed, password);
}

Result<WrittenBackup> change_wallet_password(const Path& data, std::string_view slot, const SecretText& old_password,
                                             const SecretText& new_password) {
    const Path keystore = KOV_TRY(existing_keystore(data, slot));
    const auto lock = KOV_TRY(lock_slot(keystore.parent_path()));
    const WalletKeys keys = KOV_TRY(open_wallet(data, slot, old_password));
    KOV_TRY(require_password(new_password));
    if (new_password == old_password) return fail("new password must be different");
    WrittenBackup backup = KOV_TRY(make_written_backup(keys.seed, new_password));

    const Path draft = platform::sibling_path_with_suffix(keystore, "tmp");
    shred_stray_keystores(keystore, draft);
    const ScopeExit discard_draft([&draft] { ignore_failure(platform::remove_file(draft)); });
    const KeystoreFile proven = KOV_TRY(write_proven_draft(draft, keys, old_password, new_password));
    KOV_TRY(write_keystore(keystore, proven));
    if (KOV_TRY(read_keystore(keystore)) != proven) return fail("password change did not stick");
    return backup;
}

Result<void> delete_wallet(const Path& data, std::string_view slot) {
    ignore_failure(mesh_disconnect_wallet(data, slot));
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    if (!KOV_TRY(prefixed(is_present(folder), "delete wallet '{}'", slot))) {
        return fail("wallet slot '{}' not found", slot);
    }
    const auto lock = KOV_TRY(lock_slot(folder));
    return prefixed(platform::remove_tree(folder), "delete wallet '{}'", slot);
}

}  // namespace kov::wallet
