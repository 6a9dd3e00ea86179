#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/json/declare.h"
#include "wallet/scan.h"

namespace kov::wallet {

/// A note that the wallet once received: the block that made it and, if it is spent, the block that spent it.
struct HistoryEntry {
    std::uint64_t value = 0;
    bool spent = false;
    std::uint64_t height = 0;
    std::uint64_t time = 0;
    std::optional<std::uint64_t> spend_height;
    std::optional<std::uint64_t> spend_time;
};

KOV_JSON_DECLARE(HistoryEntry);

/// The newest block first; the notes of one block stay in their order.
std::vector<HistoryEntry> wallet_history(std::span<const WalletNote> notes);

}  // namespace kov::wallet
