#pragma once

#include "proof/circuit/common_data.h"

namespace kov::spend {

/// A spend proof begins with these bytes.
inline constexpr std::string_view SPEND_PROOF_MAGIC = "KOS3";

proof::CircuitConfig spend_circuit_config();

/// All that checking a spend needs to know of the circuit.
struct SpendVerifierKey {
    proof::CommonCircuitData common;
    proof::VerifierOnlyData verifier_only;
};

/// Comes from constants in the program, so that a process which only checks never builds the circuit. A test keeps the
/// two equal.
const SpendVerifierKey& spend_verifier_key();

}  // namespace kov::spend
