#include "proof/circuit/partial_products.h"

#include "base/parallel.h"
#include "proof/circuit/prover_kernels.h"

namespace kov::proof {
namespace {

constexpr std::size_t ROWS_PER_TASK = 256;

/// Replaces each row's own ratio by the product of those before it.
void accumulate_rows(std::span<Fp> column) {
    Fp product(1);
    for (Fp& cell : column) product *= std::exchange(cell, product);
    ensure(!product.is_zero(), "Tried to invert zero");
}

}  // namespace

void permutation_partial_products(const CircuitData& circuit, const FieldMatrix& trace,
                                  std::span<const PermutationChallenge> challenges, FieldMatrix& accumulators) {
    const CommonCircuitData& common = circuit.common;
    ensure(common.quotient_degree_factor < common.config.num_routed_wires,
           "When the number of routed wires is smaller that the degree, we should change the logic to avoid computing "
           "partial products.");

    const RowRatiosJob job{
        common, challenges, trace, circuit.prover_only.constants_sigmas, circuit.prover_only.subgroup, accumulators};
    parallel_chunks(trace.rows(), ROWS_PER_TASK, [&](std::size_t begin, std::size_t end) {
        SecretVector<VectorSlot> scratch(job.scratch_slots());
        KOV_FOR_ACTIVE_ISA(PROVER_KERNELS).row_ratios(job, begin, end, scratch.data());
    });
    parallel_for(challenges.size(), [&](std::size_t i) { accumulate_rows(accumulators.column(i)); });

    parallel_for(challenges.size() * common.num_partial_products, [&](std::size_t index) {
        const Fp* z = accumulators.column_data(index / common.num_partial_products);
        for (Fp& partial : accumulators.column(common.first_partial_product(0) + index)) partial *= *z++;
    });
}

}  // namespace kov::proof
