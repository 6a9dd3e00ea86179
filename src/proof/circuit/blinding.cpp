#include "proof/circuit/blinding.h"

#include <bit>

#include "base/parallel.h"

namespace kov::proof {
namespace {

/// An opening is an extension element, and so reveals two base elements.
constexpr std::size_t ELEMENTS_PER_OPENING = 2;

/// How many base elements' worth of one polynomial the FRI queries can reveal in a circuit of `degree` rows.
std::size_t revealed_by_queries(const FriConfig& config, std::size_t degree) {
    std::size_t folded_values = 0;
    std::size_t final_coeffs = degree;
    for (const std::size_t bits :
         fri_params_for_degree(config, log2_of_power_of_two(degree), true).reduction_arity_bits) {
        folded_values += (std::size_t{1} << bits) - 1;
        final_coeffs >>= bits;
    }
    return config.num_query_rounds * (1 + ELEMENTS_PER_OPENING * (folded_values + final_coeffs));
}

}  // namespace

BlindingRows plan_blinding(const CircuitConfig& config, std::size_t num_rows) {
    if (!config.zero_knowledge) return {.first_row = num_rows};
    // The count depends on the degree, which depends on the count: take the first degree that has room for its own.
    for (std::size_t degree = std::bit_ceil(num_rows);; degree *= 2) {
        const std::size_t revealed = revealed_by_queries(config.fri_config, degree);
        // Wires are opened at zeta, Z also at g * zeta.
        const BlindingRows rows{num_rows, revealed + ELEMENTS_PER_OPENING, revealed + 2 * ELEMENTS_PER_OPENING};
        if (rows.end() <= degree) return rows;
    }
}

void fill_blinding_rows(FieldMatrix& trace, const BlindingRows& rows, std::size_t num_routed_wires,
                        RandomElements& random) {
    const std::size_t first_pair = rows.first_pair_row();
    random.fill(trace, {0, num_routed_wires}, {rows.first_row, first_pair + rows.pairs});
    random.fill(trace, {num_routed_wires, trace.columns()}, {rows.first_row, first_pair});
    parallel_for(num_routed_wires, [&](std::size_t column) {
        // One value was drawn for each pair. Spreading from the end overwrites none that is still needed.
        Fp* const cells = trace.column_data(column) + first_pair;
        for (std::size_t pair = rows.pairs; pair-- > 0;) cells[2 * pair] = cells[2 * pair + 1] = cells[pair];
    });
}

}  // namespace kov::proof
