#pragma once

#include <string_view>

#include "base/result.h"
#include "platform/path.h"
#include "types/settings.h"

/// "miner.json": whom the miner pays, and what it has found so far.
namespace kov::miner {

/// The defaults when there is no such file.
Result<types::MinerConfig> load_miner_config(const Path& data);
Result<void> save_miner_config(const Path& data, const types::MinerConfig& config);

/// Stops paying a wallet that is gone. `slot` is its wallet::slot_spelling(). Other settings are not written again.
Result<void> unlink_payout_wallet(const Path& data, std::string_view slot);

}  // namespace kov::miner
