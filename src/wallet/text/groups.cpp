#include "wallet/text/groups.h"

#include <algorithm>

#include "base/hex.h"
#include "base/json/json.h"
#include "base/utf8.h"
#include "platform/file_lock.h"
#include "platform/random.h"
#include "platform/whole_file.h"
#include "types/payment_address.h"
#include "vault/private_files.h"
#include "wallet/slots.h"

namespace kov::wallet {

struct GroupBook {
    std::vector<GroupRec> groups;
};

KOV_JSON_RECORD(GroupRec, KOV_FIELD(id_hex), KOV_FIELD(title), KOV_FIELD(members), KOV_FIELD(hidden).defaulted());
KOV_JSON_RECORD(GroupBook, KOV_FIELD(groups));

namespace {

constexpr std::string_view GROUPS_FILE = "groups.json";
constexpr std::size_t MAX_TITLE_BYTES = 64;

Result<void> save_groups(const Path& folder, const GroupBook& book) {
    const auto key = vault::lookup_wallet_file_key(folder);
    if (!key) return fail("Open the wallet with its password before writing private files.");
    std::string text = json::to_compact(book);
    const Bytes sealed = vault::seal_private_file(*key, GROUPS_FILE, bytes_of(text));
    wipe(text);
    return platform::write_file_atomic(folder / GROUPS_FILE, sealed, platform::Access::owner);
}

}  // namespace

Result<void> check_group_name(std::string_view title) {
    title = trim(title);
    if (title.empty() || title.size() > MAX_TITLE_BYTES) {
        return fail("group name must be 1 to {} characters", MAX_TITLE_BYTES);
    }
    if (!is_plain_text(title)) return fail("group name must be plain text");
    return {};
}

Result<void> check_group_size(std::size_t people) {
    if (people > MAX_GROUP_MEMBERS) return fail("a group can hold {} people", MAX_GROUP_MEMBERS);
    return {};
}

Result<std::vector<std::string>> distinct_addresses(std::span<const std::string> texts) {
    std::vector<std::string> addresses;
    for (const std::string& text : texts) {
        const std::string_view address = trim(text);
        if (address.empty()) continue;
        KOV_TRY(types::parse_payment_address(address));
        if (std::ranges::count(addresses, address) == 0) addresses.emplace_back(address);
    }
    return addresses;
}

Result<std::vector<std::string>> normalize_group_members(std::span<const std::string> texts) {
    std::vector<std::string> members = KOV_TRY(distinct_addresses(texts));
    if (members.size() < 2) return fail("a group needs at least two addresses");
    KOV_TRY(check_group_size(members.size()));
    return members;
}

Result<GroupId> parse_group_id(std::string_view text) {
    const auto bytes = from_hex(trim(text));
    if (!bytes) return fail("group id must be hex");
    if (bytes->size() != sizeof(GroupId)) return fail("group id must be {} bytes", sizeof(GroupId));
    return to_array<sizeof(GroupId)>(*bytes);
}

Result<GroupUpdate> create_group(std::string_view title, std::span<const std::string> members) {
    KOV_TRY(check_group_name(title));
    std::vector<std::string> normalized = KOV_TRY(normalize_group_members(members));
    return GroupUpdate{platform::random_array<sizeof(GroupId)>(), std::string(trim(title)), std::move(normalized)};
}

Result<std::vector<GroupRec>> load_groups(const Path& data, std::string_view slot) {
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    const auto content = KOV_TRY(vault::read_private_file(folder, GROUPS_FILE));
    if (!content) return std::vector<GroupRec>();
    return KOV_TRY(json::parse<GroupBook>(ByteView(*content))).groups;
}

Result<void> upsert_group(const Path& data, std::string_view slot, const GroupUpdate& update) {
    if (update.title) KOV_TRY(check_group_name(*update.title));
    std::vector<std::string> members = KOV_TRY(normalize_group_members(update.members));
    const Path folder = KOV_TRY(wallet_dir(data, slot));
    const auto lock = KOV_TRY(platform::lock_shared_file(folder / GROUPS_FILE));
    GroupBook book{KOV_TRY(load_groups(data, slot))};

    const std::string id_hex = to_hex(update.id);
    auto group = std::ranges::find(book.groups, id_hex, &GroupRec::id_hex);
    if (group == book.groups.end()) group = book.groups.insert(group, {id_hex, std::string(DEFAULT_GROUP_TITLE), {}});
    if (update.title) group->title = *update.title;
    group->members = std::move(members);
    group->hidden = false;
    return save_groups(folder, book);
}

}  // namespace kov::wallet
