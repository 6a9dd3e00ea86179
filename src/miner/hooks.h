#pragma once

#include "base/json/value.h"
#include "base/result.h"
#include "platform/path.h"
#include "types/enums.h"

namespace kov::miner {

/// What this machine contributes to the network, from its own folder alone. It fails only when the two settings files
/// or the chain cannot be read; whatever else is missing counts as none.
///
/// It also works behind an app lock without the password. No key is read or made then, so the report shows no link id
/// and does not know this machine for a sealer.
///
/// A folder keeps the network of its chain; one that holds no chain yet is opened, and so bound, as `unbound`.
Result<json::Object> miner_hooks(const Path& data, types::ChainNet unbound);

}  // namespace kov::miner
