#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "proof/log.h"

namespace kov::proof {

/// Folds by exactly these arities. Nothing checks that they fit the circuit.
struct FixedArities {
    std::vector<std::size_t> arity_bits;

    friend bool operator==(const FixedArities&, const FixedArities&) = default;
};

/// Folds by one arity while the polynomial has more than 2^final_poly_bits coefficients and the next tree is still as
/// wide as the cap. `arity_bits` is at least 1.
struct ConstantArity {
    std::size_t arity_bits = 1;
    std::size_t final_poly_bits = 0;

    friend bool operator==(const ConstantArity&, const ConstantArity&) = default;
};

/// Searches for the arities with the smallest estimated proof, without regard to the cap's height.
struct MinimumSize {
    /// 4 when absent.
    std::optional<std::size_t> max_arity_bits;

    friend bool operator==(const MinimumSize&, const MinimumSize&) = default;
};

using FriReductionStrategy = std::variant<FixedArities, ConstantArity, MinimumSize>;

/// What is chosen about FRI before the size of the circuit is known.
struct FriConfig {
    FriReductionStrategy reduction_strategy;
    /// Codewords are 2^rate_bits times as long as their polynomials.
    std::size_t rate_bits = 0;
    std::size_t cap_height = 0;
    std::size_t num_query_rounds = 0;
    std::uint32_t proof_of_work_bits = 0;

    friend bool operator==(const FriConfig&, const FriConfig&) = default;
};

/// Everything that fixes the shape of a FRI proof.
struct FriParams {
    /// log2 of the arity of each folding step.
    std::vector<std::size_t> reduction_arity_bits;
    FriConfig config;
    std::size_t degree_bits = 0;
    /// Whether the leaves of blinded oracles carry salt.
    bool hiding = false;

    std::size_t lde_bits() const { return degree_bits + config.rate_bits; }
    std::size_t lde_size() const { return std::size_t{1} << lde_bits(); }

    /// Panics when the arities fold away more than the degree.
    std::size_t final_poly_len() const;

    friend bool operator==(const FriParams&, const FriParams&) = default;
};

FriParams fri_params_for_degree(const FriConfig& config, std::size_t degree_bits, bool hiding, const Log& log = {});

/// The estimate, in field elements, that `MinimumSize` minimises. It leaves out what does not depend on the arities.
std::size_t fri_relative_proof_size(std::size_t degree_bits, std::size_t rate_bits, std::size_t num_query_rounds,
                                    std::span<const std::size_t> arity_bits);

}  // namespace kov::proof
