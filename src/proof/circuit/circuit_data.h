#pragma once

#include "proof/circuit/blinding.h"
#include "proof/circuit/builder.h"
#include "proof/circuit/common_data.h"
#include "proof/circuit/quotient.h"
#include "proof/fri/batch.h"

namespace kov::proof {

/// Everything about a circuit that is worth computing once for all its proofs.
struct ProverOnlyData {
    std::vector<WitnessGenerator> generators;
    /// For each representative, the generators that watch its class, ascending and each once.
    std::vector<std::vector<std::size_t>> generator_indices_by_watches;
    RepresentativeMap representative_map;
    std::vector<Target> public_inputs;
    BlindingRows blinding;
    /// The constant and then the sigma polynomials, as columns of their values on the rows.
    FieldMatrix constants_sigmas;
    PolynomialBatch constants_sigmas_commitment;
    /// One column: the point g^r of each row.
    FieldMatrix subgroup;
    QuotientDomain quotient_domain;
    std::vector<LookupWire> lookup_rows;
    std::vector<std::vector<Lookup>> lut_to_lookups;
};

/// A finished circuit. It never changes, so any number of threads may prove and verify with it at once.
struct CircuitData {
    ProverOnlyData prover_only;
    VerifierOnlyData verifier_only;
    CommonCircuitData common;
};

struct BuildOptions {
    Log log;
    /// The log gets a warning if the circuit turns out to have another shape than this.
    const CommonCircuitData* expected_common = nullptr;
};

/// Closes the circuit, blinds it, pads it to a power of two of rows and commits to its constants and wiring. The result
/// follows from the builder's calls alone.
CircuitData build_circuit_data(CircuitBuilder builder, const BuildOptions& options = {});

}  // namespace kov::proof
