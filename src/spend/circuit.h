#pragma once

#include "crypto/merkle.h"
#include "proof/circuit/circuit_data.h"

namespace kov::spend {

/// A 64-bit value as two 32-bit halves, since it may not fit into a field element.
struct U64Limbs {
    proof::Target lo;
    proof::Target hi;
};

/// The sum of two `U64Limbs`, with the carry from its low half into its high one.
struct U64SumLimbs {
    proof::Target lo;
    proof::Target hi;
    proof::Target carry;
};

/// A 32-byte value as eight little-endian 32-bit words.
using Bytes32Limbs = std::array<proof::Target, 8>;

/// What a note's commitment covers besides its cap record.
struct NoteLimbs {
    U64Limbs value;
    Bytes32Limbs owner;
    Bytes32Limbs rho;
};

struct CapLimbs {
    proof::Target day;
    U64Limbs window_base;
    U64Limbs window_used;
};

/// The effective base as 10 * quotient + remainder, half by half.
struct DivisionByTen {
    U64Limbs quotient_limbs;
    proof::Target remainder;
    /// 9 - remainder.
    proof::Target remainder_rest;
    /// The two halves of 10 * (low half of the quotient) + remainder.
    proof::Target split_low;
    proof::Target split_carry;
};

/// The targets that the prover sets. Generators derive all others.
struct SpendTargets {
    proof::HashTarget nullifier_pi;
    proof::HashTarget root_pi;
    proof::HashTarget pay_cm_pi;
    proof::HashTarget change_cm_pi;
    proof::Target day_pi;
    proof::Target rate_pi;

    Bytes32Limbs spend_key_limbs;
    NoteLimbs note;
    CapLimbs note_cap;
    std::array<proof::Target, crypto::NOTE_TREE_DEPTH> path_bits;
    std::array<proof::HashTarget, crypto::NOTE_TREE_DEPTH> path_siblings;

    NoteLimbs pay;
    NoteLimbs change;
    /// The sum of the outputs' low halves.
    proof::Target conserve_lo;
    proof::Target conserve_carry;

    DivisionByTen tenth;
    /// What is left of the allowance after the payment.
    U64Limbs slack_limbs;
    U64SumLimbs sum_pay;
    U64SumLimbs sum_used;
    U64SumLimbs sum_cap;
    U64SumLimbs sum_change_used;
};

/// The circuit which shows that the prover owns a note under the public root, that the public nullifier is that note's,
/// and that the two public commitments split its value within its daily cap, the change going back to its owner.
///
/// Its wiring is consensus: `spend_verifier_key()` pins it, and any change to it makes every stored proof invalid.
struct SpendCircuit {
    SpendTargets targets;
    proof::CircuitData data;
};

/// The program builds it with `spend_circuit_config()` only. Tests lay the same wiring out without the blinding rows.
SpendCircuit build_spend_circuit(const proof::CircuitConfig& config);

/// Built by the first caller, while any others wait, and kept for the life of the process.
const SpendCircuit& spend_circuit();

}  // namespace kov::spend
