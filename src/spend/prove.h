#pragma once

#include "platform/random.h"
#include "spend/statement.h"

namespace kov::spend {

/// "KOS3" and then the proof with its public inputs: a transaction's `zk_proof`.
using SpendProof = Bytes;

/// Checks the statement with `check_spend_statement` and proves it in zero knowledge, on all cores. Any thread may
/// call it. `random` blinds the proof; whoever can predict it can learn the statement.
Result<SpendProof> prove_spend(const SpendStatement& statement,
                               platform::RandomSource& random = platform::system_random());

/// Builds the spend circuit, which the first proof of a process would otherwise wait for. Checking never needs it.
void prepare_spend_prover();

}  // namespace kov::spend
