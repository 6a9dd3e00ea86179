#pragma once

#include <functional>

#include "node/consensus/admission.h"
#include "node/contract_lab/report.h"

namespace kov::node {

using AdmissionContract = std::function<decltype(admit_block)>;

/// Tries the chain's rules on blocks and notes made in memory, on the lab network. A refusal by the contract is a
/// result like any other, so the run cannot fail. Tests pass a broken contract, to see that the cases notice.
LabReport run_contract_lab_cases(const AdmissionContract& contract = admit_block);

}  // namespace kov::node
