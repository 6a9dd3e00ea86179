#pragma once

// The prover's side of the lookup argument; lookup_terms.h describes it. A circuit without tables skips all of it.

#include "proof/circuit/challenges.h"
#include "proof/circuit/circuit_data.h"

namespace kov::proof {

/// Fills the free slots of each table's last lookup row with the table's first pair, and sets every multiplicity.
void set_lookup_wires(const CircuitData& circuit, PartitionWitness& witness);

/// Writes the running evaluation and the partial sums of repetition `index` into their columns of `accumulators`.
void compute_lookup_polynomials(const CircuitData& circuit, const FieldMatrix& trace, const LookupChallenge& challenge,
                                std::size_t index, FieldMatrix& accumulators);

}  // namespace kov::proof
