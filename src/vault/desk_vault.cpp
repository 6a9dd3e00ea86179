#include "vault/desk_vault.h"

#include <string>

#include "base/hex.h"
#include "base/utf8.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "vault/app_lock.h"
#include "vault/sealed_file.h"
#include "vault/secret_names.h"
#include "vault/session.h"

namespace kov::vault {
namespace {

constexpr size_t MAX_NAME_LENGTH = 32;

std::unexpected<Error> bad_name() {
    return fail("bad vault name");
}

Result<void> check_item_name(std::string_view name) {
    const bool well_formed = !name.empty() && name.size() <= MAX_NAME_LENGTH &&
                             name.find_first_not_of("-0123456789abcdefghijklmnopqrstuvwxyz") == std::string_view::npos;
    if (!well_formed || platform::is_device_name(name)) return bad_name();
    return {};
}

std::string sealed_name(std::string_view name) {
    return "vault:" + std::string(name);
}

Path salt_path(const Path& data) {
    return vault_folder(data) / "salt.hex";
}

/// A salt is never replaced, not even by a process that starts at the same moment: all that it sealed would be lost.
Result<void> ensure_salt(const Path& data) {
    if (platform::path_exists(salt_path(data))) return {};
    KOV_TRY(create_vault_folder(data));
    const std::string text = to_hex(platform::random_array<sizeof(crypto::Argon2Salt)>());
    KOV_TRY(platform::create_file_atomic(salt_path(data), bytes_of(text), platform::Access::owner));
    return {};
}

enum class Purpose { Open, Seal };

Result<FileKey> vault_key(const Path& data, const SecretText& password, Purpose purpose) {
    if (purpose == Purpose::Seal) KOV_TRY(ensure_salt(data));
    const auto text = platform::read_text_file(salt_path(data));
    if (!text && purpose == Purpose::Open) return fail("vault is empty");
    crypto::Argon2Salt salt;
    if (!text || !decode_hex(trim(*text), salt)) return fail("vault salt is damaged");
    return stretch_app_password(password, salt);
}

}  // namespace

Path vault_folder(const Path& data) {
    return data / "vault";
}

Result<void> create_vault_folder(const Path& data) {
    KOV_TRY(platform::create_directories(vault_folder(data), platform::Access::owner));
    return {};
}

Path vault_item_path(const Path& data, std::string_view name) {
    return vault_folder(data) / path_from_text(std::string(name) + ".sealed");
}

Result<void> vault_put(const Path& data, const SecretText& password, std::string_view name, ByteView content) {
    KOV_TRY(check_item_name(name));
    if (!app_lock_exists(data)) return fail("Set an app password first. Desk files are sealed under it.");
    const FileKey key = KOV_TRY(vault_key(data, password, Purpose::Seal));
    return platform::write_file_atomic(vault_item_path(data, name), seal_private_file(key, sealed_name(name), content),
                                       platform::Access::owner);
}

Result<void> put_desk_file(const Path& data, const SecretText& password, std::string_view name, ByteView content) {
    if (is_node_secret_name(name)) return bad_name();
    return vault_put(data, password, name, content);
}

Result<std::optional<SecretBytes>> vault_get(const Path& data, const SecretText& password, std::string_view name) {
    KOV_TRY(check_item_name(name));
    auto read = platform::read_file(vault_item_path(data, name));
    if (!read && read.error().not_found()) return std::nullopt;
    const Bytes sealed = KOV_TRY(std::move(read));
    const FileKey key = KOV_TRY(vault_key(data, password, Purpose::Open));
    return KOV_TRY(open_private_file(key, sealed_name(name), sealed));
}

}  // namespace kov::vault
