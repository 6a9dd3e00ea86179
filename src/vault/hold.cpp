#include "vault/hold.h"

#include <algorithm>
#include <string>

#include "hash/blake2s.h"
#include "platform/host.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "vault/desk_vault.h"
#include "vault/sealed_file.h"
#include "vault/secret_names.h"

namespace kov::vault {
namespace {

using HoldSeed = Secret<32>;

constexpr std::string_view SEED_FILE = "hold-seed";
constexpr std::string_view SEED_MAGIC = "KOVSEED1";
constexpr std::string_view SEED_ENTROPY = "jyq.murn.tapo.k5";

/// BLAKE2s of the tag, `material` and a digest of who and where we are.
FileKey host_bound_key(std::string_view tag, ByteView material) {
    hash::Blake2s host("kov.hold.host.v1");
    host.update(platform::account_identity()).update(platform::machine_identity());
    return hash::Blake2s(tag).update(material).update(host.finish()).finish_secret();
}

FileKey machine_wrap_key(const HoldSeed& seed) {
    return host_bound_key("kov.hold.wrap.v1", seed);
}

/// For a system with no service of its own. Its key is no secret from anyone who knows the host, so against other
/// users of the host it is the file's permissions that protect the seed.
class HostProtection final : public platform::UserProtection {
public:
    std::optional<Bytes> protect(ByteView secret, ByteView entropy) const override {
        return seal_private_file(key(entropy), SEED_FILE, secret);
    }
    std::optional<SecretBytes> unprotect(ByteView blob, ByteView entropy) const override {
        auto secret = open_private_file(key(entropy), SEED_FILE, blob);
        return secret ? std::optional(*std::move(secret)) : std::nullopt;
    }

private:
    static FileKey key(ByteView entropy) { return host_bound_key("kov.hold.seed.v1", entropy); }
};

const platform::UserProtection& seed_protection() {
    static const HostProtection fallback;
    const platform::UserProtection* service = platform::system_user_protection();
    return service != nullptr ? *service : fallback;
}

Result<Bytes> wrap_seed(const HoldSeed& seed) {
    const auto blob = seed_protection().protect(seed, bytes_of(SEED_ENTROPY));
    if (!blob) return fail("machine seed wrap failed");
    return concat(bytes_of(SEED_MAGIC), *blob);
}

Result<HoldSeed> unwrap_seed(ByteView content) {
    if (starts_with(content, bytes_of(SEED_MAGIC))) {
        const auto seed = seed_protection().unprotect(content.subspan(SEED_MAGIC.size()), bytes_of(SEED_ENTROPY));
        if (!seed) return fail("machine seed unwrap failed");
        if (seed->size() == HoldSeed::size()) return HoldSeed(*seed);
    }
    return fail("hold seed is damaged");
}

bool any_held_secret_exists(const Path& data) {
    return std::ranges::any_of(NODE_SECRET_NAMES,
                               [&](std::string_view name) { return platform::is_file(held_secret_path(data, name)); });
}

/// Never replaces a seed: if another process was first, its seed is the one to use.
Result<void> create_hold_seed(const Path& data) {
    if (any_held_secret_exists(data)) return fail("machine hold seed is missing");
    KOV_TRY(create_vault_folder(data));
    const Bytes content = KOV_TRY(wrap_seed(platform::random_secret<HoldSeed::size()>()));
    KOV_TRY(platform::create_file_atomic(hold_seed_path(data), content, platform::Access::owner));
    return {};
}

Result<HoldSeed> load_hold_seed(const Path& data) {
    const Path path = hold_seed_path(data);
    if (const auto info = platform::file_info(path); !info && info.error().not_found()) KOV_TRY(create_hold_seed(data));

    const SecretBytes content = KOV_TRY(platform::read_secret_file(path));
    if (content.size() != HoldSeed::size()) return unwrap_seed(content);
    HoldSeed bare(content);
    const Bytes wrapped = KOV_TRY(wrap_seed(bare));
    KOV_TRY(platform::write_file_atomic(path, wrapped, platform::Access::owner));
    return bare;
}

std::string sealed_name(std::string_view name) {
    return "hold:" + std::string(name);
}

}  // namespace

Path hold_seed_path(const Path& data) {
    return vault_folder(data) / path_from_text(SEED_FILE);
}

Path held_secret_path(const Path& data, std::string_view name) {
    return vault_folder(data) / path_from_text(std::string(name) + ".hold");
}

Result<void> seal_held_secret(const Path& data, std::string_view name, ByteView secret) {
    const HoldSeed seed = KOV_TRY(load_hold_seed(data));
    const Bytes sealed = seal_private_file(machine_wrap_key(seed), sealed_name(name), secret);
    return platform::write_file_atomic(held_secret_path(data, name), sealed, platform::Access::owner);
}

Result<std::optional<SecretBytes>> open_held_secret(const Path& data, std::string_view name) {
    auto read = platform::read_file(held_secret_path(data, name));
    if (!read && read.error().not_found()) return std::nullopt;
    const Bytes sealed = KOV_TRY(std::move(read));
    const HoldSeed seed = KOV_TRY(load_hold_seed(data));
    if (auto secret = open_private_file(machine_wrap_key(seed), sealed_name(name), sealed)) return *std::move(secret);

    SecretBytes older = KOV_TRY(open_private_file(seed, sealed_name(name), sealed));
    KOV_TRY(seal_held_secret(data, name, older));
    return older;
}

void shred_secret_file(const Path& path) {
    platform::scrub_and_remove_file(path);
    platform::scrub_and_remove_file(platform::sibling_path_with_suffix(path, "bak"));
}

void shred_hold_seed_if_unused(const Path& data) {
    if (!any_held_secret_exists(data)) shred_secret_file(hold_seed_path(data));
}

}  // namespace kov::vault
