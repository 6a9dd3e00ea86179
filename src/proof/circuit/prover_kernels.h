#pragma once

#include "platform/cpu.h"
#include "proof/circuit/quotient.h"

namespace kov::proof {

/// The most field elements that one vector holds. Kernels work on ranges that start at a multiple of it.
inline constexpr std::size_t MAX_LANES = 8;

/// Room for one vector of any instruction set. A kernel allocates nothing, and is lent a list of these.
struct alignas(MAX_LANES * sizeof(Fp)) VectorSlot {
    Fp lanes[MAX_LANES];
};

struct RowRatiosJob {
    const CommonCircuitData& common;
    std::span<const PermutationChallenge> challenges;
    const FieldMatrix& trace;
    const FieldMatrix& constants_sigmas;
    const FieldMatrix& subgroup;
    FieldMatrix& accumulators;

    std::size_t scratch_slots() const { return 2 * (common.config.num_routed_wires + common.num_partial_products + 1); }
};

struct QuotientJob {
    const VanishingPlan& plan;
    std::span<const FoldedPoseidon> folded_poseidon;
    /// A column for each of `folded_poseidon`: its weighted sum of wires at every point.
    const FieldMatrix& folded_wire_sums;
    const QuotientDomain& domain;
    const FieldMatrix& constants_sigmas;
    const FieldMatrix& wires;
    const FieldMatrix& accumulators;
    /// A column for each alpha.
    FieldMatrix& quotients;

    /// Points whose rows a kernel copies out of the extensions at a time, for the columns that it reads.
    static constexpr std::size_t PANEL_POINTS = 32;

    std::size_t panel_columns() const {
        return constants_sigmas.columns() + plan.common.config.num_wires + plan.common.num_accumulator_polys();
    }

    std::size_t scratch_slots() const {
        return constants_sigmas.columns() + wires.columns() + 2 * accumulators.columns() + folded_poseidon.size() +
               plan.scratch_size() + panel_columns() * PANEL_POINTS / MAX_LANES;
    }
};

/// The prover's vectorised loops, each over the rows or points from `begin` to `end`.
struct ProverKernels {
    /// The partial products as they would be if Z were 1 in every row, and in Z's column the product of the whole row.
    /// A row with a zero denominator gets zeros.
    void (*row_ratios)(const RowRatiosJob& job, std::size_t begin, std::size_t end, VectorSlot* scratch);

    /// The vanishing polynomials divided by the one that vanishes on the rows.
    void (*quotient_values)(const QuotientJob& job, std::size_t begin, std::size_t end, VectorSlot* scratch);
};

KOV_DECLARE_FOR_EACH_ISA(const ProverKernels PROVER_KERNELS);

}  // namespace kov::proof
