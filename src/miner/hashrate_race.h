#pragma once

#include <map>

#include "base/json/value.h"
#include "miner/mined_block.h"

/// Several wallets of one folder compete for its blocks.
namespace kov::miner {

/// Search threads by slot.
using PowerMap = std::map<std::string, std::uint32_t, std::less<>>;

/// Reads "alice=4,bob=1". What is no such pair is passed over, 0 counts as 1, and of two pairs the later holds.
PowerMap parse_power_pairs(std::string_view text);

struct Contestant {
    /// Races for the address of these keys, with the power that `powers` gives the slot, or 1.
    Contestant(std::string_view slot, wallet::WalletKeys keys, const PowerMap& powers);

    RaceEntrant entrant;
    PayoutWallet wallet;
};

/// Races for `ticks` heights, at `difficulty_bits` or at the chain's difficulty when that is higher, and gives the
/// closing report. A height that another process fills first counts as a tick and yields no block.
Result<json::Object> hashrate_race(node::NodeState& node, std::span<Contestant> contestants, std::uint64_t ticks,
                                   std::uint32_t difficulty_bits, const Report& report);

}  // namespace kov::miner
