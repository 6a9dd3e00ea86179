#pragma once

#include <optional>
#include <span>

#include "cli/command.h"
#include "miner/report.h"
#include "types/settings.h"

namespace kov::miner {
struct Contestant;
}

namespace kov::node {
struct NodeState;
}

/// The members of the `miner` family, and what `sim mine` shares with them.
namespace kov::cli {

Command miner_economy_command();
Command miner_sealer_command();
Command miner_new_wallet_command();
Command miner_connect_command();
Command miner_status_command();
Command miner_hooks_command();
Command miner_drain_command();
Command miner_join_command();
Command miner_run_command();
Command miner_race_command();

inline constexpr Option<std::uint64_t> REWARD{.name = "reward",
                                              .fallback = 5 * types::COIN,
                                              .help = "Base units, only recorded: the schedule sets what a block pays"};
inline constexpr Option<std::optional<std::uint64_t>> OPTIONAL_REWARD{.name = REWARD.name, .help = REWARD.help};
inline constexpr Option<std::optional<std::uint32_t>> OPTIONAL_DIFFICULTY{
    .name = "difficulty", .help = "Zero bits of work. Only a race uses it, and never less than the chain demands"};

/// Progress goes to standard output, and warnings to standard error.
miner::Report console_report();

/// Whether the slot has a keystore. Fails for what is no slot name.
Result<bool> slot_exists(const Path& data, std::string_view slot);

/// Saves a mine-only economy, with those of the two settings that are given.
Result<types::Economy> make_mine_only(const Path& data, std::optional<std::uint64_t> reward,
                                      std::optional<std::uint32_t> difficulty);

/// miner::hashrate_race(), and its closing report.
Result<void> race_and_report(node::NodeState& node, std::span<miner::Contestant> contestants, std::uint64_t ticks,
                             std::uint32_t difficulty_bits);

}  // namespace kov::cli
