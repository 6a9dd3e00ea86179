#include "proof/circuit/vanishing.h"

namespace kov::proof {
namespace {

/// The terms of one repetition besides those for each table and each partial sum: the last row's, the initial row's
/// two, and the step of the running evaluation.
constexpr std::size_t FIXED_LOOKUP_TERMS = 4;

/// The table's joined pairs, filled up with zeros to whole rows, as the coefficients of a polynomial at delta.
Fp eval_lookup_table_polynomial(const LookupTable& lut, const LookupChallenge& challenge, std::size_t slots_per_row) {
    Fp value;
    for (const LookupTable::Entry& entry : lut.entries()) {
        value = value * challenge.challenge_delta + Fp(entry.input) + challenge.challenge_b * Fp(entry.output);
    }
    const std::size_t padding = div_ceil(lut.entries().size(), slots_per_row) * slots_per_row - lut.entries().size();
    return value * exp_u64(challenge.challenge_delta, padding);
}

/// (x^n - 1) / (n * (x - 1)).
Fp2 eval_first_row_polynomial(Fp2 x, std::size_t degree_bits) {
    const Fp2 one = Fp(1);
    if (x == one) return one;
    return (exp_power_of_2(x, degree_bits) - one) * goldilocks_inverse_2exp(degree_bits) * ext_inverse(x - one);
}

}  // namespace

VanishingPlan::VanishingPlan(const CommonCircuitData& circuit, const FieldHash& inputs_hash,
                             WireChallenges wire_challenges, std::span<const Fp> alphas)
    : common(circuit),
      public_inputs_hash(inputs_hash),
      challenges(std::move(wire_challenges)),
      num_argument_terms(common.config.num_challenges * (2 + common.num_partial_products)) {
    for (const LookupChallenge& challenge : challenges.lookups) {
        const LookupShape shape(common);
        num_argument_terms += FIXED_LOOKUP_TERMS + common.luts.size() + 2 * shape.num_sums;
        std::vector<Fp>& values = lut_evals.emplace_back();
        for (const LookupTable& lut : common.luts) {
            values.push_back(eval_lookup_table_polynomial(lut, challenge, shape.table_slots));
        }
    }
    for (const Fp alpha : alphas) {
        alpha_powers.push_back(collect_field_powers(alpha, Fp(1), num_argument_terms + common.num_gate_constraints));
    }
}

std::vector<Fp2> eval_vanishing_poly_at_zeta(const VanishingPlan& plan, Fp2 zeta, const OpeningSet& openings) {
    const std::vector<Fp2> not_opened(openings.partial_products.size());
    const auto constants_sigmas = concat_ext_slices({openings.constants, openings.plonk_sigmas});
    const auto accumulators = concat_ext_slices({openings.plonk_zs, openings.partial_products, openings.lookup_zs});
    const auto next_accumulators = concat_ext_slices({openings.plonk_zs_next, not_opened, openings.lookup_zs_next});

    std::vector<Fp2> scratch(plan.scratch_size());
    VanishingEvaluator<Fp2> evaluator(plan, scratch);
    const auto values = evaluator.evaluate({.x = zeta,
                                            .first_row = eval_first_row_polynomial(zeta, plan.common.degree_bits()),
                                            .constants_sigmas = constants_sigmas,
                                            .wires = openings.wires,
                                            .accumulators = accumulators,
                                            .next_accumulators = next_accumulators});
    return {values.begin(), values.end()};
}

}  // namespace kov::proof
