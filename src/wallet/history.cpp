#include "wallet/history.h"

#include <algorithm>
#include <functional>

#include "base/json/record.h"

namespace kov::wallet {

KOV_JSON_RECORD(HistoryEntry, KOV_FIELD(value), KOV_FIELD(spent), KOV_FIELD(height), KOV_FIELD(time),
                KOV_FIELD(spend_height), KOV_FIELD(spend_time));

std::vector<HistoryEntry> wallet_history(std::span<const WalletNote> notes) {
    std::vector<HistoryEntry> entries;
    for (const WalletNote& note : notes) {
        entries.push_back({
            .value = note.value,
            .spent = note.spent.has_value(),
            .height = note.received.height,
            .time = note.received.time,
            .spend_height = note.spent.transform([](const BlockStamp& block) { return block.height; }),
            .spend_time = note.spent.transform([](const BlockStamp& block) { return block.time; }),
        });
    }
    std::ranges::stable_sort(entries, std::greater(), &HistoryEntry::height);
    return entries;
}

}  // namespace kov::wallet
