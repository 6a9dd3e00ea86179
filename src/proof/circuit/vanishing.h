#pragma once

// The vanishing polynomial: every identity that a valid trace satisfies on every row, summed with the powers of a
// challenge alpha. The prover evaluates it on a coset, several points at a time, and the verifier at zeta; both run the
// one template below.

#include "proof/circuit/challenges.h"
#include "proof/circuit/folded_poseidon.h"
#include "proof/circuit/lookup_terms.h"

namespace kov::proof {

/// What the vanishing polynomials of one proof need at every point, computed once.
///
/// The terms are, in the order of alpha's powers: each repetition's first-row term, each one's permutation terms, each
/// one's lookup terms, and the gates' constraints. Gates share their powers, as only one filter is non-zero on a row.
struct VanishingPlan {
    VanishingPlan(const CommonCircuitData& circuit, const FieldHash& inputs_hash, WireChallenges wire_challenges,
                  std::span<const Fp> alphas);

    /// The powers of one alpha that weigh the gates' constraints.
    std::span<const Fp> gate_powers(std::size_t alpha) const {
        return std::span(alpha_powers[alpha]).subspan(num_argument_terms);
    }

    /// How many values a `VanishingEvaluator` needs to work in.
    std::size_t scratch_size() const {
        return alpha_powers.size() + std::max(num_argument_terms, common.num_gate_constraints);
    }

    const CommonCircuitData& common;
    FieldHash public_inputs_hash;
    WireChallenges challenges;
    /// The number of terms before the gates' constraints.
    std::size_t num_argument_terms = 0;
    /// For each alpha, one power for each term.
    std::vector<std::vector<Fp>> alpha_powers;
    /// For each repetition of the lookup argument and each table, the running evaluation over the whole table.
    std::vector<std::vector<Fp>> lut_evals;
};

/// The committed polynomials' values at a point x.
template <class F>
struct VanishingPoint {
    F x;
    /// The polynomial that is 1 on the first row and 0 on all others.
    F first_row;
    std::span<const F> constants_sigmas;
    std::span<const F> wires;
    /// The batch of Z, partial-product and lookup polynomials at x, and at g * x. Of the latter the partial products
    /// are not read.
    std::span<const F> accumulators;
    std::span<const F> next_accumulators;
    /// With the shortcut for the Poseidon gate, the weighted sum of its wires for each alpha.
    std::span<const F> folded_wire_sums;
};

/// The product, over one chunk of routed wires, of (wire + beta * own label + gamma) / (wire + beta * sigma + gamma).
template <class F>
KOV_FIELD_INLINE Fraction<F> permutation_chunk(const PermutationChallenge& challenge, std::size_t chunk,
                                               std::size_t chunk_size, const F& x, std::span<const F> wires,
                                               std::span<const F> sigmas) {
    const F beta = challenge.beta;
    const F gamma = challenge.gamma;
    const std::size_t first = chunk * chunk_size;
    // The labels of neighbouring wires differ by the factor COSET_SHIFT, whose powers `coset_shifts` makes them, and a
    // vector multiplies by so small a factor faster.
    constexpr auto SHIFT = static_cast<std::uint32_t>(COSET_SHIFT.value());
    F label = x * challenge.beta_shifts[first];
    const auto factor = [&](std::size_t j) __attribute__((always_inline)) {
        const F shifted = wires[j] + gamma;
        return Fraction<F>{shifted + label, shifted + sigmas[j] * beta};
    };
    Fraction<F> product = factor(first);
    for (std::size_t j = first + 1; j < first + chunk_size && j < sigmas.size(); ++j) {
        if constexpr (requires { label.times_small(SHIFT); }) {
            label = label.times_small(SHIFT);
        } else {
            label = x * challenge.beta_shifts[j];
        }
        const Fraction<F> next = factor(j);
        product = {product.numerator * next.numerator, product.denominator * next.denominator};
    }
    return product;
}

/// Evaluates the vanishing polynomials point after point, in memory that it is lent.
template <class F>
class VanishingEvaluator {
public:
    /// `folded` is empty, or has the shortcut for each alpha.
    VanishingEvaluator(const VanishingPlan& plan, std::span<F> scratch, std::span<const FoldedPoseidon> folded = {})
        : plan_(plan),
          common_(plan.common),
          folded_(folded),
          results_(scratch.first(plan.alpha_powers.size())),
          terms_(scratch.subspan(results_.size())) {}

    /// One value for each alpha, valid until the next call.
    std::span<const F> evaluate(const VanishingPoint<F>& at) {
        ConstraintSink<F> sink(terms_);
        const std::size_t count = common_.config.num_challenges;
        for (std::size_t i = 0; i < count; ++i) sink.push(at.first_row * (at.accumulators[i] - F(Fp(1))));
        for (std::size_t i = 0; i < count; ++i) push_partial_product_checks(at, i, sink);
        for (std::size_t i = 0; i < plan_.challenges.lookups.size(); ++i) push_lookup_terms(at, i, sink);
        for (std::size_t i = 0; i < count; ++i) results_[i] = weighted_sum(sink.values(), plan_.alpha_powers[i].data());

        for (std::size_t gate = 0; gate < common_.gates.size(); ++gate) add_gate_terms(at, gate);
        return results_;
    }

private:
    /// Z at x leads through the partial products to Z at g * x, one chunk of wires at a time.
    void push_partial_product_checks(const VanishingPoint<F>& at, std::size_t i, ConstraintSink<F>& sink) const {
        const auto sigmas = at.constants_sigmas.subspan(common_.num_constants);
        const auto partials = at.accumulators.subspan(common_.first_partial_product(i), common_.num_partial_products);
        F before = at.accumulators[i];
        for (std::size_t chunk = 0; chunk <= partials.size(); ++chunk) {
            const F after = chunk < partials.size() ? partials[chunk] : at.next_accumulators[i];
            const Fraction<F> ratio = permutation_chunk(plan_.challenges.permutations[i], chunk,
                                                        common_.quotient_degree_factor, at.x, at.wires, sigmas);
            sink.push(before * ratio.numerator - after * ratio.denominator);
            before = after;
        }
    }

    [[gnu::cold]] void push_lookup_terms(const VanishingPoint<F>& at, std::size_t i, ConstraintSink<F>& sink) const {
        const LookupShape shape(common_);
        const std::size_t first = common_.first_lookup_poly(i);
        lookup_constraint_terms(LookupRow<F>(shape, plan_.challenges.lookups[i], at.wires),
                                at.constants_sigmas.subspan(common_.num_selectors(), common_.num_lookup_selectors),
                                at.accumulators.subspan(first, common_.num_lookup_polys),
                                at.next_accumulators.subspan(first, common_.num_lookup_polys), plan_.lut_evals[i],
                                sink);
    }

    /// The filter multiplies the gate's combined constraints, not each of them.
    void add_gate_terms(const VanishingPoint<F>& at, std::size_t index) {
        const Gate& gate = common_.gates[index];
        if (gate.shape().num_constraints == 0) return;
        const auto constants = at.constants_sigmas.first(common_.num_constants);
        const std::size_t selector = common_.selectors_info.selector_indices[index];
        const F filter = compute_gate_filter(index, common_.selectors_info.groups[selector], constants[selector],
                                             common_.num_selectors() > 1);

        ConstraintSink<F> sink(terms_);
        if (!folded_.empty() && std::holds_alternative<PoseidonGate>(gate.kind())) {
            FoldedPoseidon::push_terms(at.wires, sink);
            for (std::size_t i = 0; i < results_.size(); ++i)
                results_[i] += filter * folded_[i].sum(sink.values(), at.folded_wire_sums[i]);
            return;
        }
        gate.eval_unfiltered<F>({constants.subspan(common_.first_gate_constant()), at.wires, plan_.public_inputs_hash},
                                sink);
        for (std::size_t i = 0; i < results_.size(); ++i) {
            results_[i] += filter * weighted_sum(sink.values(), plan_.gate_powers(i).data());
        }
    }

    const VanishingPlan& plan_;
    const CommonCircuitData& common_;
    std::span<const FoldedPoseidon> folded_;
    std::span<F> results_;
    std::span<F> terms_;
};

/// The verifier's evaluation, one value for each alpha. The lists of `openings` have the circuit's lengths.
std::vector<Fp2> eval_vanishing_poly_at_zeta(const VanishingPlan& plan, Fp2 zeta, const OpeningSet& openings);

}  // namespace kov::proof
