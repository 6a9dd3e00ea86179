#pragma once

#include "proof/circuit/circuit_data.h"

namespace kov::proof {

/// Derives every value of the circuit from its inputs. The result refers to `circuit`, which must outlive it.
///
/// Panics when an input is missing, and when the inputs contradict the circuit so that one class of targets would get
/// two values: a caller checks its statement first.
PartitionWitness run_witness_generators(const PartialWitness& inputs, const CircuitData& circuit,
                                        RandomElements& random, TimingTree& timing);

/// The values that the circuit's random generators give out, the first that a proof draws.
SecretVector<Fp> draw_generator_values(const CircuitData& circuit, RandomElements& random);

/// `run_witness_generators` with values that were drawn before.
PartitionWitness run_witness_generators(const PartialWitness& inputs, const CircuitData& circuit,
                                        std::span<const Fp> random_values, TimingTree& timing);

}  // namespace kov::proof
