#pragma once

#include "base/result.h"
#include "proof/circuit/proof.h"

namespace kov::proof {

/// Checks a proof on the calling thread. It may be hostile in every length and value; the error names the first check
/// that it fails.
Result<void> verify_circuit_proof(const ProofWithPublicInputs& proof, const VerifierOnlyData& verifier,
                                  const CommonCircuitData& common);

/// The same for a proof whose query rounds are still in its bytes.
Result<void> verify_circuit_proof(const ScannedProof& proof, const VerifierOnlyData& verifier,
                                  const CommonCircuitData& common);

}  // namespace kov::proof
