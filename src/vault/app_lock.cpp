#include "vault/app_lock.h"

#include <string>
#include <vector>

#include "base/hex.h"
#include "base/json/json.h"
#include "platform/file_lock.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "vault/lockout.h"
#include "vault/session.h"

namespace kov::vault {
namespace {

constexpr size_t MAX_EXTRA_DOORS = 8;

struct AppLockDoor {
    std::string salt_hex;
    std::string hash_hex;
};
KOV_JSON_RECORD(AppLockDoor, KOV_FIELD(salt_hex), KOV_FIELD(hash_hex));

struct AppLockFile {
    /// For whoever reads the file; the setting is fixed, whatever this says.
    std::string kdf;
    std::string salt_hex;
    std::string hash_hex;
    std::vector<AppLockDoor> extra;
};
KOV_JSON_RECORD(AppLockFile, KOV_FIELD(kdf), KOV_FIELD(salt_hex), KOV_FIELD(hash_hex), KOV_FIELD(extra).defaulted());

Path lock_path(const Path& data) {
    return data / "app-lock.json";
}

std::unexpected<Error> wrong_password() {
    return fail("app password wrong");
}

Result<AppLockFile> read_lock(const Path& data) {
    const auto content = platform::read_file(lock_path(data));
    if (!content) return fail("app password is not set");
    auto file = json::parse<AppLockFile>(ByteView(*content));
    if (!file) return wrong_password();
    return file;
}

Result<void> write_lock(const Path& data, const AppLockFile& file) {
    return platform::write_file_atomic(lock_path(data), json::to_compact(file), platform::Access::owner);
}

Result<AppLockDoor> make_app_door(const SecretText& password) {
    const auto salt = platform::random_array<sizeof(crypto::Argon2Salt)>();
    const Secret<32> hash = KOV_TRY(stretch_app_password(password, salt));
    return AppLockDoor{to_hex(salt), to_hex(hash)};
}

struct DoorBytes {
    crypto::Argon2Salt salt{};
    Secret<32> hash;
};

std::optional<DoorBytes> decode_door(const AppLockDoor& door) {
    DoorBytes bytes;
    if (!decode_hex(door.salt_hex, bytes.salt) || !decode_hex(door.hash_hex, bytes.hash)) return std::nullopt;
    return bytes;
}

Result<bool> app_door_opens(const AppLockDoor& door, const SecretText& password) {
    const std::optional<DoorBytes> bytes = decode_door(door);
    if (!bytes) return wrong_password();
    return KOV_TRY(stretch_app_password(password, bytes->salt)) == bytes->hash;
}

Result<void> check_new_password(const SecretText& password, const SecretText& again) {
    if (password.empty()) return fail("need a password");
    if (password != again) return fail("app passwords do not match");
    return {};
}

Result<void> add_door(const Path& data, const SecretText& password) {
    const auto guard = KOV_TRY(platform::lock_shared_file(lock_path(data)));
    if (verify_app_password(data, password)) return {};
    AppLockFile file = KOV_TRY(read_lock(data));
    if (file.extra.size() >= MAX_EXTRA_DOORS) return fail("this computer already has too many app passwords");
    // The search for a door ends at a damaged one, so a door behind it would never open.
    if (!std::ranges::all_of(file.extra, [](const AppLockDoor& door) { return decode_door(door).has_value(); })) {
        return fail("app-lock.json is damaged");
    }
    file.extra.push_back(KOV_TRY(make_app_door(password)));
    return write_lock(data, file);
}

}  // namespace

bool app_lock_exists(const Path& data) {
    return platform::is_file(lock_path(data));
}

Result<void> verify_app_password(const Path& data, const SecretText& password) {
    const AppLockFile file = KOV_TRY(read_lock(data));
    if (KOV_TRY(app_door_opens({file.salt_hex, file.hash_hex}, password))) return {};
    for (const AppLockDoor& door : file.extra) {
        if (KOV_TRY(app_door_opens(door, password))) return {};
    }
    return wrong_password();
}

Result<void> check_app_password(const Path& data, const SecretText& password, UnixTime now) {
    const auto attempt = KOV_TRY(PasswordAttempt::begin(data / "app-lock.guard.json", now));
    const Result<void> verdict = verify_app_password(data, password);
    if (app_lock_exists(data)) attempt.finish(verdict.has_value());
    return verdict;
}

Result<void> require_app_password(const Path& data, const std::optional<SecretText>& password, UnixTime now) {
    if (!app_lock_exists(data)) return {};
    if (!password) return fail("app password required");
    Result<void> verdict = check_app_password(data, *password, now);
    if (!verdict && !is_lockout_error(verdict.error())) return wrong_password();
    return verdict;
}

Result<void> app_lock_set(const Path& data, const SecretText& password, const SecretText& again) {
    KOV_TRY(check_new_password(password, again));
    KOV_TRY(platform::create_directories(data));
    const auto guard = KOV_TRY(platform::lock_shared_file(lock_path(data)));
    if (app_lock_exists(data)) return fail("app password already set");
    const AppLockDoor door = KOV_TRY(make_app_door(password));
    return write_lock(data, {crypto::argon2_kdf_label(), door.salt_hex, door.hash_hex, {}});
}

Result<void> app_lock_add(const Path& data, const SecretText& password, const SecretText& again,
                          const std::optional<SecretText>& current, UnixTime now) {
    if (!app_lock_exists(data)) return app_lock_set(data, password, again);
    KOV_TRY(require_app_password(data, current, now));
    KOV_TRY(check_new_password(password, again));
    return add_door(data, password);
}

}  // namespace kov::vault
