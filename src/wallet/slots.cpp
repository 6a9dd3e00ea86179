#include "wallet/slots.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/file.h"
#include "vault/private_files.h"

namespace kov::wallet {
namespace {

constexpr std::size_t MAX_SLOT_BYTES = 64;
constexpr std::string_view DEFAULT_SLOT_FOLDER = "wallet";
constexpr std::string_view SLOTS_FOLDER = "wallets";
constexpr std::string_view KEYSTORE_FILE = "keystore.json";
constexpr std::string_view STATE_FILES[] = {"notes.json", "scan.json", "chat_lines.json", "sessions.json",
                                            "text_index.json"};

bool is_slot_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

/// The entries of the folder of slots whose names are text.
std::vector<std::string> slot_folder_names(const Path& data) {
    std::vector<std::string> names;
    for (const Path& entry : platform::list_directory(data / SLOTS_FOLDER).value_or(std::vector<Path>())) {
        std::string name = path_text(entry.filename());
        if (path_from_text(name) == entry.filename()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

Result<std::string_view> check_wallet_slot(std::string_view slot) {
    const std::string_view name = trim(slot);
    if (name.empty()) return fail("wallet slot name empty");
    if (!std::ranges::all_of(name, is_slot_character)) return fail("wallet slot must be [A-Za-z0-9_-]");
    if (platform::is_device_name(name)) return fail("wallet slot must be [A-Za-z0-9_-] and not a device name");
    if (name.size() > MAX_SLOT_BYTES) return fail("wallet slot name too long");
    return name;
}

std::string slot_spelling(const Path& data, std::string_view slot) {
    const auto name = check_wallet_slot(slot);
    if (!name) return std::string(slot);
    if (*name != DEFAULT_SLOT && !platform::file_names_are_case_sensitive()) {
        for (std::string& stored : slot_folder_names(data)) {
            // The spelling "default" would name another folder.
            if (stored != DEFAULT_SLOT && to_ascii_lower(stored) == to_ascii_lower(*name)) return std::move(stored);
        }
    }
    return std::string(*name);
}

Result<Path> wallet_dir(const Path& data, std::string_view slot) {
    const std::string_view name = KOV_TRY(check_wallet_slot(slot));
    return name == DEFAULT_SLOT ? data / DEFAULT_SLOT_FOLDER : data / SLOTS_FOLDER / name;
}

Result<Path> keystore_path(const Path& data, std::string_view slot) {
    return KOV_TRY(wallet_dir(data, slot)) / KEYSTORE_FILE;
}

std::vector<std::string> list_wallet_slots(const Path& data) {
    std::vector<std::string> slots = slot_folder_names(data);
    std::erase_if(slots, [&](const std::string& name) {
        return !platform::path_exists(data / SLOTS_FOLDER / path_from_text(name) / KEYSTORE_FILE);
    });
    if (platform::path_exists(data / DEFAULT_SLOT_FOLDER / KEYSTORE_FILE)) slots.emplace_back(DEFAULT_SLOT);
    std::ranges::sort(slots);
    return slots;
}

void purge_wallet_state_files(const Path& data, std::string_view slot) {
    const auto folder = wallet_dir(data, slot);
    if (!folder) return;
    for (const std::string_view name : STATE_FILES) vault::remove_private_file(*folder, name);
}

}  // namespace kov::wallet
