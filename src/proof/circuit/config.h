#pragma once

#include <cstddef>

#include "proof/fri/params.h"

namespace kov::proof {

struct CircuitConfig {
    std::size_t num_wires = 0;
    /// The first columns, the only ones that copy constraints reach.
    std::size_t num_routed_wires = 0;
    /// The constant columns that one row may use.
    std::size_t num_constants = 0;
    /// Without it, base-field arithmetic is done on the extension gates.
    bool use_base_arithmetic_gate = true;
    std::size_t security_bits = 0;
    /// How often the permutation argument and the combination of constraints are repeated.
    std::size_t num_challenges = 0;
    /// Adds blinding rows and salts the commitments.
    bool zero_knowledge = true;
    /// A filtered constraint has at most this degree plus one.
    std::size_t max_quotient_degree_factor = 0;
    FriConfig fri_config;

    bool operator==(const CircuitConfig&) const = default;
};

}  // namespace kov::proof
