#pragma once

#include <map>
#include <string>

#include "proof/circuit/circuit_data.h"
#include "proof/circuit/proof.h"

namespace kov::test {

using TargetValues = std::map<proof::Target, proof::Fp>;

/// How the verifier refuses a proof of a trace that breaks any constraint or copy.
inline constexpr std::string_view BROKEN_IDENTITY =
    "Condition failed: `vanishing_polys_zeta[i] == z_h_zeta * reduce_with_powers(chunk, zeta_pow_deg)`";

/// The spend circuit's row width, without blinding and with few queries, so that a proof takes a millisecond.
proof::CircuitConfig light_config();

proof::RandomElements seeded_elements(std::uint64_t seed);

/// Runs the generators as the honest prover does.
proof::PartitionWitness generate_witness(const proof::CircuitData& circuit, const TargetValues& inputs);

/// What a cheat would do: where a generator contradicts a value that is already there, that value stays. Nothing
/// stands between a false statement and the verifier.
proof::PartitionWitness force_witness(const proof::CircuitData& circuit, const TargetValues& inputs);

/// A trace and its public inputs, which a test may change before it proves them.
struct Claim {
    Claim(const proof::CircuitData& for_circuit, proof::PartitionWitness witness, std::uint64_t seed = 0);

    proof::ProofWithPublicInputs prove() const;

    /// The verifier's error for a proof of this claim, or "ok".
    std::string verdict() const;

    const proof::CircuitData& circuit;
    std::vector<proof::Fp> public_inputs;
    proof::FieldMatrix trace;
};

}  // namespace kov::test
