#include "vault/private_files.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "crypto/sha256.h"
#include "platform/whole_file.h"

namespace kov::vault {
namespace {

constexpr std::array<std::string_view, 6> ALWAYS_SEALED{"scan.json",     "notes.json",      "groups.json",
                                                        "sessions.json", "chat_lines.json", "text_index.json"};

struct OpenWallets {
    std::mutex mutex;
    std::map<Path, FileKey> keys;
};

OpenWallets& open_wallets() {
    static OpenWallets instance;
    return instance;
}

}  // namespace

FileKey wallet_file_key(const Secret<32>& seed) {
    return crypto::hkdf_sha256<32>(bytes_of("qaz.mirrow.tendolpax.vuke"), seed, bytes_of("kov.wallet.localfile.v1"));
}

void register_wallet_file_key(const Path& wallet_folder, const FileKey& key) {
    const std::lock_guard lock(open_wallets().mutex);
    open_wallets().keys.insert_or_assign(wallet_folder, key);
}

std::optional<FileKey> lookup_wallet_file_key(const Path& wallet_folder) {
    const std::lock_guard lock(open_wallets().mutex);
    const auto found = open_wallets().keys.find(wallet_folder);
    return found != open_wallets().keys.end() ? std::optional(found->second) : std::nullopt;
}

bool private_file_must_be_sealed(std::string_view name) {
    return std::ranges::find(ALWAYS_SEALED, name) != ALWAYS_SEALED.end();
}

Result<std::optional<SecretBytes>> read_private_file(const Path& wallet_folder, std::string_view name) {
    auto read = platform::read_secret_file(wallet_folder / path_from_text(name));
    if (!read && read.error().not_found()) return std::nullopt;
    SecretBytes content = KOV_TRY(std::move(read));

    if (!looks_sealed(content)) {
        if (private_file_must_be_sealed(name)) return fail("Private wallet file is not sealed. Open the wallet first.");
        return content;
    }
    const auto key = lookup_wallet_file_key(wallet_folder);
    if (!key) return fail("These files are sealed. Open the wallet with its password first.");
    return KOV_TRY(open_private_file(*key, name, content));
}

void remove_private_file(const Path& wallet_folder, std::string_view name) {
    const Path path = wallet_folder / path_from_text(name);
    ignore_failure(platform::remove_file(path));
    ignore_failure(platform::remove_file(platform::sibling_path_with_suffix(path, "bak")));
}

}  // namespace kov::vault
