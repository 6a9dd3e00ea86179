#include "vault/node_secrets.h"

#include "base/hex.h"
#include "base/utf8.h"
#include "platform/file_lock.h"
#include "platform/whole_file.h"
#include "vault/app_lock.h"
#include "vault/desk_vault.h"
#include "vault/hold.h"
#include "vault/sealed_file.h"
#include "vault/session.h"

namespace kov::vault {
namespace {

using MaybeSecret = Result<std::optional<SecretBytes>>;

constexpr std::string_view WRONG_SIZE = "hold secret is the wrong size";

Result<void> check_name(std::string_view name) {
    if (!is_node_secret_name(name)) return fail("bad hold name");
    return {};
}

/// The places where one secret of one folder may lie. Its home is the vault when the folder has an app lock, and the
/// hold otherwise.
class SecretPlaces {
public:
    static Result<SecretPlaces> of(const Path& data, std::string_view name) {
        KOV_TRY(check_name(name));
        if (!app_lock_exists(data)) return SecretPlaces(data, name, std::nullopt);
        auto password = session_app_password();
        if (!password) return fail("app password required to open mix and link keys");
        return SecretPlaces(data, name, std::move(password));
    }

    bool home_is_vault() const { return password_.has_value(); }
    Path plain_path() const { return data_ / path_from_text(name_); }

    /// Whoever moves a secret holds this, and so does whoever concludes that there is none: it may be on its way.
    Result<platform::FileLockGuard> lock() const {
        KOV_TRY(create_vault_folder(data_));
        return platform::lock_shared_file(vault_folder(data_) / "secrets");
    }

    MaybeSecret open_hold() const { return sized(open_held_secret(data_, name_), WRONG_SIZE); }

    MaybeSecret open_home() const {
        if (!home_is_vault()) return open_hold();
        return sized(vault_get(data_, *password_, name_), "sealed mix or link key is the wrong size");
    }

    /// The caller holds the lock.
    Result<void> store(ByteView secret) const {
        if (home_is_vault()) KOV_TRY(verify_app_password(data_, *password_));
        // What does not open now may still open for another password or on the old host, so it is left alone.
        if (!KOV_TRY(open_home())) KOV_TRY(open_hold());

        KOV_TRY(home_is_vault() ? vault_put(data_, *password_, name_, secret) : seal_held_secret(data_, name_, secret));
        const std::string_view home = home_is_vault() ? "vault" : "hold";
        const auto stored = KOV_TRY(open_home());
        if (!stored) return fail("{} roundtrip failed", home);
        if (!constant_time_equal(*stored, secret)) return fail("{} roundtrip mismatch", home);

        shred_secret_file(plain_path());
        if (home_is_vault()) {
            shred_secret_file(held_path());
            shred_hold_seed_if_unused(data_);
        }
        return {};
    }

    /// Completes a move into the vault that was cut short. A held secret that differs is no copy, and stays.
    void shred_held_copy_of(ByteView secret) const {
        if (!home_is_vault() || !platform::path_exists(hold_seed_path(data_))) return;
        const auto guard = lock();
        if (!guard) return;
        const auto held = open_hold();
        const bool is_copy = held && *held && constant_time_equal(**held, secret);
        const bool is_half_shredded = !held && !looks_sealed(platform::read_file(held_path()).value_or(Bytes{}));
        if (is_copy || is_half_shredded) shred_secret_file(held_path());
        shred_hold_seed_if_unused(data_);
    }

private:
    SecretPlaces(const Path& data, std::string_view name, std::optional<SecretText> password)
        : data_(data), name_(name), password_(std::move(password)) {}

    Path held_path() const { return held_secret_path(data_, name_); }

    MaybeSecret sized(MaybeSecret found, std::string_view complaint) const {
        if (found && *found && !node_secret_size_ok(name_, (*found)->size())) return fail("{}", complaint);
        return found;
    }

    Path data_;
    std::string_view name_;
    std::optional<SecretText> password_;
};

MaybeSecret move_held_secret_into_vault(const SecretPlaces& places) {
    const auto guard = KOV_TRY(places.lock());
    if (auto arrived = KOV_TRY(places.open_home())) return arrived;
    auto held = KOV_TRY(places.open_hold());
    if (held) KOV_TRY(places.store(*held));
    return held;
}

Result<SecretBytes> find_or_generate_key(const SecretPlaces& places, const std::function<SecretBytes()>& generate) {
    if (auto held = KOV_TRY(places.open_hold())) return *std::move(held);
    if (platform::path_exists(places.plain_path())) return read_plain_key_file(places.plain_path());
    return generate();
}

Result<SecretBytes> bring_key_home(const SecretPlaces& places, std::string_view name,
                                   const std::function<SecretBytes()>& generate) {
    const auto guard = KOV_TRY(places.lock());
    if (auto arrived = KOV_TRY(places.open_home())) return *std::move(arrived);
    SecretBytes key = KOV_TRY(find_or_generate_key(places, generate));
    if (!node_secret_size_ok(name, key.size())) return fail("mix or link key is the wrong size");
    KOV_TRY(places.store(key));
    return key;
}

}  // namespace

MaybeSecret load_node_secret(const Path& data, std::string_view name) {
    const SecretPlaces places = KOV_TRY(SecretPlaces::of(data, name));
    MaybeSecret found = places.open_home();
    if (!places.home_is_vault()) return found;
    if (!found) return is_sealed_file_error(found.error()) ? places.open_hold() : found;
    if (!*found) return move_held_secret_into_vault(places);
    places.shred_held_copy_of(**found);
    return found;
}

Result<void> store_node_secret(const Path& data, std::string_view name, ByteView secret) {
    KOV_TRY(check_name(name));
    if (!node_secret_size_ok(name, secret.size())) return fail("{}", WRONG_SIZE);
    const SecretPlaces places = KOV_TRY(SecretPlaces::of(data, name));
    const auto guard = KOV_TRY(places.lock());
    return places.store(secret);
}

Result<NodeKey> load_or_create_node_key(const Path& data, std::string_view name,
                                        const std::function<SecretBytes()>& generate) {
    const SecretPlaces places = KOV_TRY(SecretPlaces::of(data, name));
    MaybeSecret found = places.open_home();
    if (!found && places.home_is_vault() && is_sealed_file_error(found.error())) {
        SecretBytes stand_in = KOV_TRY(find_or_generate_key(places, generate));
        return NodeKey{std::move(stand_in), found.error()};
    }
    std::optional<SecretBytes> key = KOV_TRY(std::move(found));
    if (key) {
        shred_secret_file(places.plain_path());
        places.shred_held_copy_of(*key);
    } else {
        key = KOV_TRY(bring_key_home(places, name, generate));
    }
    return NodeKey{*std::move(key), std::nullopt};
}

Result<SecretBytes> read_plain_key_file(const Path& path) {
    const SecretBytes content = KOV_TRY(platform::read_secret_file(path));
    const std::string_view digits = trim(text_of(content));
    SecretBytes key(digits.size() / 2);
    if (!decode_hex(digits, key)) return fail("{}: {}", path_text(path), hex_fault(digits));
    if (!node_secret_size_ok(MIX_KEY, key.size())) return fail("{} is not a mix or link key", path_text(path));
    return key;
}

}  // namespace kov::vault
