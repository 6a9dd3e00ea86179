#pragma once

#include <functional>
#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "types/settings.h"

/// "miner.json": whom the miner pays, and what it has found so far.
namespace kov::miner {

/// The defaults when there is no such file.
Result<types::MinerConfig> load_miner_config(const Path& data);

/// Changes the file under its lock and from a fresh read, so that a miner's counters never write back a payout that
/// another command has just taken away. Gives what was saved.
Result<types::MinerConfig> change_miner_config(const Path& data,
                                               const std::function<void(types::MinerConfig&)>& change);

/// Stops paying a wallet that is gone. `slot` is its wallet::slot_spelling(). Other settings are not written again.
Result<void> unlink_payout_wallet(const Path& data, std::string_view slot);

}  // namespace kov::miner
