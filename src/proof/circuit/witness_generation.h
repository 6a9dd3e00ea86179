#pragma once

#include "proof/circuit/circuit_data.h"

namespace kov::proof {

/// Derives every value of the circuit from its inputs. The result refers to `circuit`, which must outlive it.
///
/// Panics when an input is missing, and when the inputs contradict the circuit so that one class of targets would get
/// two values: a caller checks its statement first.
PartitionWitness run_witness_generators(const PartialWitness& inputs, const CircuitData& circuit,
                                        RandomElements& random, TimingTree& timing);

}  // namespace kov::proof
