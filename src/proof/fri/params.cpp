#include "proof/fri/params.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <chrono>
#include <numeric>

#include "base/panic.h"

namespace kov::proof {
namespace {

constexpr std::size_t DEFAULT_MAX_ARITY_BITS = 4;

/// The size estimate counts this many field elements for a digest and for a value alike.
constexpr std::size_t ELEMENTS_PER_ITEM = 4;

constexpr std::string_view LOG_TARGET = "fri/reduction_strategies";

using Arities = std::vector<std::size_t>;

std::size_t total_bits(std::span<const std::size_t> arity_bits) {
    return std::accumulate(arity_bits.begin(), arity_bits.end(), std::size_t{0});
}

Arities constant_arity_bits(const ConstantArity& strategy, const FriConfig& config, std::size_t degree_bits) {
    if (strategy.arity_bits == 0) panic("a constant arity must fold at least one bit");
    Arities arities;
    while (degree_bits > strategy.final_poly_bits &&
           degree_bits + config.rate_bits >= config.cap_height + strategy.arity_bits) {
        if (degree_bits < strategy.arity_bits) panic("assertion failed: degree_bits >= arity_bits");
        arities.push_back(strategy.arity_bits);
        degree_bits -= strategy.arity_bits;
    }
    return arities;
}

struct Candidate {
    Arities arities;
    std::size_t size = 0;
};

/// The best of the non-increasing lists that begin with `prefix` and go on with at most `bound`. Of equals, the first.
Candidate fri_min_size_arity_bits(const FriConfig& config, std::size_t degree_bits, const Arities& prefix,
                                  std::size_t bound) {
    Candidate best{prefix, fri_relative_proof_size(degree_bits, config.rate_bits, config.num_query_rounds, prefix)};
    for (std::size_t next = 1; next <= std::min(bound, degree_bits - total_bits(prefix)); ++next) {
        Arities longer = prefix;
        longer.push_back(next);
        Candidate candidate = fri_min_size_arity_bits(config, degree_bits, longer, next);
        if (candidate.size < best.size) best = std::move(candidate);
    }
    return best;
}

Arities minimum_size_arity_bits(const MinimumSize& strategy, const FriConfig& config, std::size_t degree_bits,
                                const Log& log) {
    const auto start = std::chrono::steady_clock::now();
    Candidate best =
        fri_min_size_arity_bits(config, degree_bits, {}, strategy.max_arity_bits.value_or(DEFAULT_MAX_ARITY_BITS));
    if (log.admits(LogLevel::Debug)) {
        const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - start;
        log.sink(LogLevel::Debug, LOG_TARGET, fmt::format("min_size_arity_bits took {:.3f}s", elapsed.count()));
        log.sink(LogLevel::Debug, LOG_TARGET,
                 fmt::format("Smallest arity_bits [{}] results in estimated FRI proof size of {} elements",
                             fmt::join(best.arities, ", "), best.size));
    }
    return std::move(best.arities);
}

Arities fri_reduction_arity_bits(const FriConfig& config, std::size_t degree_bits, const Log& log) {
    const FriReductionStrategy& strategy = config.reduction_strategy;
    if (const auto* fixed = std::get_if<FixedArities>(&strategy)) return fixed->arity_bits;
    if (const auto* constant = std::get_if<ConstantArity>(&strategy)) {
        return constant_arity_bits(*constant, config, degree_bits);
    }
    return minimum_size_arity_bits(std::get<MinimumSize>(strategy), config, degree_bits, log);
}

/// log2 of the number of coefficients that are left after folding.
std::size_t remaining_bits(std::size_t degree_bits, std::span<const std::size_t> arity_bits) {
    const std::size_t folded = total_bits(arity_bits);
    if (folded > degree_bits) panic("assertion failed: current_layer_bits >= rate_bits");
    return degree_bits - folded;
}

}  // namespace

std::size_t FriParams::final_poly_len() const {
    return std::size_t{1} << remaining_bits(degree_bits, reduction_arity_bits);
}

FriParams fri_params_for_degree(const FriConfig& config, std::size_t degree_bits, bool hiding, const Log& log) {
    return {fri_reduction_arity_bits(config, degree_bits, log), config, degree_bits, hiding};
}

std::size_t fri_relative_proof_size(std::size_t degree_bits, std::size_t rate_bits, std::size_t num_query_rounds,
                                    std::span<const std::size_t> arity_bits) {
    std::size_t items = std::size_t{1} << remaining_bits(degree_bits, arity_bits);
    std::size_t codeword_bits = degree_bits + rate_bits;
    for (const std::size_t bits : arity_bits) {
        const std::size_t other_coset_values = (std::size_t{1} << bits) - 1;
        items += (other_coset_values + codeword_bits) * num_query_rounds;
        codeword_bits -= bits;
    }
    return items * ELEMENTS_PER_ITEM;
}

}  // namespace kov::proof
