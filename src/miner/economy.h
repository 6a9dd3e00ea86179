#pragma once

#include "base/result.h"
#include "platform/path.h"
#include "types/settings.h"

/// "economy.json": the folder's supply settings, and the address that its media fees pay.
namespace kov::miner {

/// The defaults when there is no such file. Amounts that an older file holds in whole coins come in base units.
Result<types::Economy> load_economy(const Path& data);

}  // namespace kov::miner
