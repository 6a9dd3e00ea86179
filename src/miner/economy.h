#pragma once

#include <functional>

#include "base/result.h"
#include "platform/path.h"
#include "types/settings.h"

/// "economy.json": the folder's supply settings, and the address that its media fees pay.
namespace kov::miner {

/// All that the five eras before the tail pay.
inline constexpr std::uint64_t DEFAULT_MAX_SUPPLY = 9'993'240'000'000'000;

/// The defaults when there is no such file. Amounts that an older file holds in whole coins come in base units.
Result<types::Economy> load_economy(const Path& data);

/// What a mine-only economy must keep to, when it is saved and whenever a block is mined.
Result<void> check_economy(const types::Economy& economy);

/// Changes the file under its lock and from a fresh read, and gives what was saved. A record that check_economy()
/// refuses is not written.
Result<types::Economy> change_economy(const Path& data, const std::function<void(types::Economy&)>& change);

}  // namespace kov::miner
