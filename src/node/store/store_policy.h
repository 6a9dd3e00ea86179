#pragma once

#include <cstdint>
#include <filesystem>

#include "base/json/declare.h"
#include "base/result.h"
#include "types/enums.h"
#include "types/ids.h"

namespace kov::node {

/// The record of "store-role.json": how much of the chain's texts this folder keeps.
struct StorePolicy {
    types::StoreRole role = types::StoreRole::Full;
    /// Random, so that different mini stores keep different slices.
    ByteArray<32> id{};

    bool operator==(const StorePolicy&) const = default;
};

KOV_JSON_DECLARE(StorePolicy);

/// A folder without a usable policy is given a full one with a new id.
StorePolicy load_store_policy(const std::filesystem::path& data);
Result<void> save_store_policy(const StorePolicy& policy, const std::filesystem::path& data);

/// A full store keeps every body; a mini store those of the last 48 hours, and its own tenth of the rest. Both times
/// are the chain's, not the machine's.
bool store_keeps_body(const StorePolicy& policy, std::uint64_t sent_at, std::uint64_t latest_block_time,
                      const types::TextBind& bind);

}  // namespace kov::node
