#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/path.h"
#include "types/work.h"

/// The search for a block's proof of work. It knows nothing of blocks beyond what the work hash covers.
namespace kov::miner {

inline constexpr std::uint32_t MAX_THREADS_PER_ENTRANT = 64;

struct RaceEntrant {
    std::string slot;
    /// The address whose miner_payout_id() the entrant's work is bound to.
    std::string payout;
    /// The search threads that it asks for. It gets at least one and at most MAX_THREADS_PER_ENTRANT.
    std::uint32_t power = 1;
};

struct RaceWin {
    /// With the power that it really had.
    RaceEntrant entrant;
    std::uint64_t nonce = 0;
    types::Digest hash{};
    /// Of the winning thread alone.
    std::uint64_t tries = 0;
    std::chrono::milliseconds elapsed{};
};

/// Searches until a thread finds a nonce for `input`, in which each entrant's own payout id takes the place of the one
/// given. No thread outlives the call.
///
/// With a data folder the race keeps its heartbeat fresh, and ends with an error that starts "kick:" when the folder
/// has a kick file. It leaves that file there.
Result<RaceWin> run_mining_race(types::WorkInput input, std::uint32_t difficulty_bits,
                                std::span<const RaceEntrant> entrants, const std::optional<Path>& data);

}  // namespace kov::miner
