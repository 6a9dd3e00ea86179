#pragma once

#include "types/block.h"

namespace kov::node {

/// Seals a block that never leaves this process, for demonstrations. The key is drawn once a process and is no
/// folder's authority; every seal takes its first index, so the same block always gets the same seal.
void lab_seal_block(types::Block& block);

}  // namespace kov::node
