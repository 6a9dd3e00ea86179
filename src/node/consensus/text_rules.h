#pragma once

#include "base/result.h"
#include "types/block.h"
#include "types/schedules.h"

namespace kov::node {

/// Checks the block's text root, and of each text its fee, its stamp and its locks.
Result<void> check_block_texts(const types::Block& block, const types::MediaRates& rates);

}  // namespace kov::node
