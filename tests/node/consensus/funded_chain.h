#pragma once

#include "support/blocks.h"

namespace kov::test {

/// Three blocks, after which sealers 1 and 2 are live with payouts, and a proved spend of the first block's note. Its
/// anchor is the first block's root, which the third has moved on from.
struct FundedChain {
    node::ChainView chain;
    types::Tx spend;
};

/// Built once: the proof is the costliest thing in these tests.
const FundedChain& funded_chain();

}  // namespace kov::test
