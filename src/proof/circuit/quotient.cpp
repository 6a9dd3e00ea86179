#include "proof/circuit/quotient.h"

#include <bit>

#include "base/arithmetic.h"
#include "base/parallel.h"
#include "proof/circuit/prover_kernels.h"
#include "proof/field/fft.h"
#include "proof/field/kernels.h"

namespace kov::proof {
namespace {

/// Points for one task: enough to hide its start. The last points go in smaller tasks, so that the cores run out of
/// work at nearly the same time.
constexpr std::size_t QUOTIENT_BATCH_SIZE = 512;
constexpr std::size_t QUOTIENT_TAIL_SIZE = 4096;
constexpr std::size_t QUOTIENT_TAIL_BATCH_SIZE = 128;

/// Fills the columns after `POINT` for one run of n points, a coset of the rows, on which Z_H is constant.
void fill_coset(FieldMatrix& values, std::size_t first, std::size_t degree_bits) {
    const std::size_t n = std::size_t{1} << degree_bits;
    const Fp* const points = values.column_data(QuotientDomain::POINT) + first;
    const Fp rows_vanishing = exp_power_of_2(points[0], degree_bits) - Fp(1);
    std::fill_n(values.column_data(QuotientDomain::ROWS_VANISHING_INVERSE) + first, n,
                goldilocks_inverse(rows_vanishing));

    // The first row's polynomial is Z_H(x) / (n * (x - 1)).
    const Fp scale = Fp(n) * goldilocks_inverse(rows_vanishing);
    std::vector<Fp> reciprocals(n);
    for (std::size_t i = 0; i < n; ++i) reciprocals[i] = scale * (points[i] - Fp(1));
    std::ranges::copy(batch_inverse_field(reciprocals), values.column_data(QuotientDomain::FIRST_ROW) + first);
}

std::vector<FoldedPoseidon> fold_poseidon_gate(const VanishingPlan& plan) {
    std::vector<FoldedPoseidon> folded;
    if (std::ranges::count(plan.common.gates, Gate(PoseidonGate{})) == 0) return folded;
    for (std::size_t i = 0; i < plan.alpha_powers.size(); ++i) folded.emplace_back(plan.gate_powers(i));
    return folded;
}

/// Runs of coefficients that the combination of the wires hands out: long enough for the prefetcher.
constexpr std::size_t COMBINED_ROWS_PER_TASK = 256;

/// For each shortcut, its weighted sum of the Poseidon gate's wires at every point of their extension. The sum is
/// linear in the wires, so it is the extension of one combination of their polynomials: a column to transform instead
/// of a hundred products at each point. Two alphas are combined in one pass.
FieldMatrix fold_poseidon_wires(std::span<const FoldedPoseidon> folded, const PolynomialBatch& wires) {
    const std::size_t pairs = div_ceil(folded.size(), 2);
    FieldMatrix sums(2 * pairs, wires.lde().rows());
    if (folded.empty()) return sums;
    const FieldMatrix& polynomials = wires.polynomials;
    const std::size_t count = folded.front().wire_weights.size();
    std::vector<const Fp*> columns(count);
    for (std::size_t j = 0; j < count; ++j) columns[j] = polynomials.column_data(PoseidonGate::wire_output(0) + j);
    FieldMatrix combined(sums.columns(), polynomials.rows());
    const FieldKernels& kernels = field_kernels(polynomials.rows());
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const FoldedPoseidon& first = folded[2 * pair];
        const FoldedPoseidon* const second = 2 * pair + 1 < folded.size() ? &folded[2 * pair + 1] : nullptr;
        std::vector<Fp2> weights(count);
        for (std::size_t j = 0; j < count; ++j) {
            weights[j] = {first.wire_weights[j], second != nullptr ? second->wire_weights[j] : Fp()};
        }
        parallel_chunks(polynomials.rows(), COMBINED_ROWS_PER_TASK, [&](std::size_t begin, std::size_t end) {
            kernels.combine_columns(columns.data(), weights.data(), count, begin, end, combined.column_data(2 * pair),
                                    combined.column_data(2 * pair + 1));
        });
    }
    coset_fft_columns(combined, sums);
    return sums;
}

}  // namespace

QuotientDomain make_quotient_domain(const CommonCircuitData& common) {
    const std::size_t cosets = std::bit_ceil(common.quotient_degree_factor);
    if (log2_of_power_of_two(cosets) > common.config.fri_config.rate_bits) {
        panic(
            "Having constraints of degree higher than the rate is not supported yet. If we need this in the future, we "
            "can precompute the larger LDE before computing the `PolynomialBatch`s.");
    }
    const std::size_t size = cosets * common.degree();
    QuotientDomain domain{log2_of_power_of_two(size), FieldMatrix(QuotientDomain::NUM_COLUMNS, size)};
    std::vector<Fp> identity(std::max<std::size_t>(common.degree(), 2));
    identity[1] = Fp(1);
    coset_fft(identity, domain.values.column(QuotientDomain::POINT));
    parallel_for(cosets, [&](std::size_t i) { fill_coset(domain.values, i * common.degree(), common.degree_bits()); });
    return domain;
}

FieldMatrix compute_quotient_polynomials(const VanishingPlan& plan, const QuotientDomain& domain,
                                         const PolynomialBatch& constants_sigmas, const PolynomialBatch& wires,
                                         const PolynomialBatch& accumulators) {
    FieldMatrix quotients(plan.alpha_powers.size(), domain.values.rows());
    const std::vector<FoldedPoseidon> folded = fold_poseidon_gate(plan);
    const FieldMatrix folded_wire_sums = fold_poseidon_wires(folded, wires);
    const QuotientJob job{
        plan, folded, folded_wire_sums, domain, constants_sigmas.lde(), wires.lde(), accumulators.lde(), quotients};
    const std::size_t rows = quotients.rows();
    const std::size_t head_tasks = (rows - std::min(rows, QUOTIENT_TAIL_SIZE)) / QUOTIENT_BATCH_SIZE;
    const std::size_t tail_begin = head_tasks * QUOTIENT_BATCH_SIZE;
    parallel_for(head_tasks + div_ceil(rows - tail_begin, QUOTIENT_TAIL_BATCH_SIZE), [&](std::size_t task) {
        const std::size_t begin = task < head_tasks ? task * QUOTIENT_BATCH_SIZE
                                                    : tail_begin + (task - head_tasks) * QUOTIENT_TAIL_BATCH_SIZE;
        const std::size_t size = task < head_tasks ? QUOTIENT_BATCH_SIZE : QUOTIENT_TAIL_BATCH_SIZE;
        SecretVector<VectorSlot> scratch(job.scratch_slots());
        KOV_FOR_ACTIVE_ISA(PROVER_KERNELS).quotient_values(job, begin, std::min(rows, begin + size), scratch.data());
    });
    parallel_for(quotients.columns(), [&](std::size_t i) { coset_ifft_in_place(quotients.column(i)); });
    return quotients;
}

FieldMatrix split_quotient_polynomials(const FieldMatrix& quotients, const CommonCircuitData& common) {
    const std::size_t n = common.degree();
    const std::size_t factor = common.quotient_degree_factor;
    FieldMatrix chunks(quotients.columns() * factor, n);
    for (std::size_t i = 0; i < quotients.columns(); ++i) {
        ensure(std::ranges::all_of(quotients.column(i).subspan(factor * n), &Fp::is_zero),
               "Quotient has failed, the vanishing polynomial is not divisible by Z_H: "
               "Condition failed: `self.coeffs[len..].iter().all(F::is_zero)`");
    }
    parallel_for(chunks.columns(), [&](std::size_t chunk) {
        std::ranges::copy(quotients.column(chunk / factor).subspan(chunk % factor * n, n), chunks.column_data(chunk));
    });
    return chunks;
}

}  // namespace kov::proof
