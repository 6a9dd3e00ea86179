#pragma once

#include "base/result.h"
#include "proof/circuit/circuit_data.h"
#include "proof/circuit/proof.h"

namespace kov::proof {

/// Derives the witness from the inputs and proves that it satisfies the circuit, on all cores.
///
/// The proof follows from the arguments alone, whatever the number of threads and the instruction set. The witness is
/// not checked: one that breaks a constraint gives a proof that the verifier refuses. The only error, "Opening point is
/// in the subgroup.", is as unlikely as guessing a challenge. Panics as `run_witness_generators` does.
Result<ProofWithPublicInputs> prove_circuit(const CircuitData& circuit, const PartialWitness& inputs,
                                            RandomElements& random, TimingTree& timing);

/// The first half of `prove_circuit`, after `run_witness_generators`: every cell of the trace, the lookups'
/// bookkeeping and the blinding included.
FieldMatrix complete_trace(const CircuitData& circuit, PartitionWitness& witness, RandomElements& random);

/// The second half of `prove_circuit`.
Result<ProofWithPublicInputs> prove_trace(const CircuitData& circuit, const FieldMatrix& trace,
                                          std::vector<Fp> public_inputs, RandomElements& random, TimingTree& timing);

}  // namespace kov::proof
