#pragma once

#include "spend/circuit.h"
#include "spend/statement.h"

namespace kov::spend {

/// The values of `SpendTargets` for a statement. It checks no rule of a spend: a false statement gives inputs that
/// contradict the circuit. Fails as `spend_public_inputs` does.
Result<proof::PartialWitness> spend_witness(const SpendTargets& targets, const SpendStatement& statement);

}  // namespace kov::spend
