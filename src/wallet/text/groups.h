#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/declare.h"
#include "base/result.h"
#include "platform/path.h"
#include "wallet/text/container.h"

/// "groups.json": a wallet's named lists of addresses. It is a private file, so the wallet must have been opened.
namespace kov::wallet {

inline constexpr std::size_t MAX_GROUP_MEMBERS = 32;
inline constexpr std::string_view DEFAULT_GROUP_TITLE = "Group";

struct GroupRec {
    std::string id_hex;
    std::string title;
    std::vector<std::string> members;
    /// Left out of listings.
    bool hidden = false;

    bool operator==(const GroupRec&) const = default;
};

KOV_JSON_DECLARE(GroupRec);

/// What a message says about its group.
struct GroupUpdate {
    GroupId id{};
    /// Without one, a known group keeps its title.
    std::optional<std::string> title;
    std::vector<std::string> members;
};

Result<void> check_group_name(std::string_view title);
Result<void> check_group_size(std::size_t people);
/// Trimmed, without blanks and repeats, in the order given. Fails for the first text that is no address.
Result<std::vector<std::string>> distinct_addresses(std::span<const std::string> texts);
/// distinct_addresses(), of which there must be 2 to MAX_GROUP_MEMBERS.
Result<std::vector<std::string>> normalize_group_members(std::span<const std::string> texts);
Result<GroupId> parse_group_id(std::string_view text);

/// Checks a new group and draws its id. It exists once it has gone through upsert_group().
Result<GroupUpdate> create_group(std::string_view title, std::span<const std::string> members);

/// In the order in which they were first recorded.
Result<std::vector<GroupRec>> load_groups(const Path& data, std::string_view slot);

/// Changes the group of that id, or adds it, and makes it visible. Other processes may do so at the same time.
Result<void> upsert_group(const Path& data, std::string_view slot, const GroupUpdate& update);

}  // namespace kov::wallet
