#pragma once

#include <optional>

#include "base/bytes.h"
#include "proof/circuit/common_data.h"
#include "proof/fri/proof.h"

namespace kov::proof {

struct CircuitProof {
    MerkleCap wires_cap;
    MerkleCap plonk_zs_partial_products_cap;
    MerkleCap quotient_polys_cap;
    OpeningSet openings;
    FriProof opening_proof;

    bool operator==(const CircuitProof&) const = default;
};

struct ProofWithPublicInputs {
    CircuitProof proof;
    /// In the order in which the circuit registered them.
    std::vector<Fp> public_inputs;

    bool operator==(const ProofWithPublicInputs&) const = default;
};

/// Appends the byte form that docs/formats.md describes. Most lists carry no length: the circuit implies it.
void write_proof(Bytes& out, const ProofWithPublicInputs& proof, const CommonCircuitData& common);

/// A proof that has been read to its end, but whose query rounds were left in the bytes until they are checked. The
/// bytes and the circuit's data must outlive it.
struct ScannedProof {
    ProofWithPublicInputs without_rounds;
    FriRoundSource query_rounds;
};

/// Takes a proof for this circuit off the front of untrusted bytes; nothing when they end too early. A word of p or
/// more stands for its value modulo p. No count in the bytes makes it allocate more than they could fill.
std::optional<ScannedProof> scan_proof(ByteReader& in, const CommonCircuitData& common);

/// `scan_proof`, with every round loaded.
std::optional<ProofWithPublicInputs> read_proof(ByteReader& in, const CommonCircuitData& common);

}  // namespace kov::proof
