#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"
#include "wallet/scan.h"

/// Which notes pay how much. A spend takes one note, leaves at least one base unit of it as change, and keeps within
/// the note's daily cap. A plan is whole or is refused, so nothing is ever paid in part. Nothing here touches a key.
namespace kov::wallet {

inline constexpr std::size_t MAX_SEND_CHUNKS = 4096;

/// The most spends that giving everything away may take.
inline constexpr std::size_t MAX_SWEEP_ROUNDS = 10'000;

/// A wallet's notes, and the limits under which the next block will take spends of them.
struct Purse {
    std::span<const WalletNote> notes;
    /// Whether a spend of the note already waits in the mempool. Such a note is never chosen.
    std::function<bool(const WalletNote&)> is_queued;
    std::uint32_t day = 0;
    std::uint64_t rate = 0;
    /// What the wallet may still send today. Burning is not bound by it.
    std::uint64_t rail_left = 0;
    /// How many spends can be mined before they lapse. With more chunks, a payment would arrive only in part.
    std::size_t queue_room = 0;
};

struct PlannedSpend {
    /// Points into the purse's notes.
    const WalletNote* note = nullptr;
    std::uint64_t amount = 0;
};

using SpendPlan = std::vector<PlannedSpend>;

/// Whether the wallet as a whole may send the amount, whatever notes it is made of.
Result<void> check_send_amount(const Purse& purse, std::uint64_t amount);

/// For an amount that passed that check: one spend of the smallest note that is larger, which must allow it; or, when
/// there is no such note, as few chunks as the notes' caps allow.
Result<SpendPlan> plan_send(const Purse& purse, std::uint64_t amount);

/// Always one spend.
Result<SpendPlan> plan_burn(const Purse& purse, std::uint64_t amount);

/// All that may be given today and that the queue has room for, which may be nothing.
Result<SpendPlan> plan_send_all(const Purse& purse);
Result<SpendPlan> plan_burn_all(const Purse& purse);

}  // namespace kov::wallet
