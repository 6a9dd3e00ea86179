#pragma once

// The constraints of the lookup argument.
//
// Table rows add multiplicity / (alpha - pair) to a running sum and lookup rows take 1 / (alpha - pair) away; it starts
// and ends at zero. To keep the degree low a row is summed in several steps, one polynomial each, and the last carries
// the total into the row below. A running evaluation of the table rows shows that they hold the circuit's table.

#include <algorithm>

#include "base/arithmetic.h"
#include "proof/circuit/challenges.h"

namespace kov::proof {

/// How the slots of a row are shared out among the partial sums. Only for circuits with tables.
struct LookupShape {
    explicit LookupShape(const CommonCircuitData& common)
        : num_sums(common.num_lookup_polys - 1),
          lookup_slots(LookupGate::slots_for(common.config.num_routed_wires)),
          table_slots(LookupTableGate::slots_for(common.config.num_routed_wires)),
          lookups_per_sum(common.quotient_degree_factor - 1),
          entries_per_sum(div_ceil(table_slots, num_sums)) {}

    std::size_t num_sums;
    std::size_t lookup_slots;
    std::size_t table_slots;
    std::size_t lookups_per_sum;
    std::size_t entries_per_sum;
};

/// A sum of fractions, kept as one so that nothing is divided.
template <class F>
struct Fraction {
    F numerator = Fp();
    F denominator = Fp(1);

    void add(const F& top, const F& bottom) {
        numerator = numerator * bottom + top * denominator;
        denominator *= bottom;
    }
};

/// What one row contributes to one repetition of the argument.
template <class F>
class LookupRow {
public:
    LookupRow(const LookupShape& shape, const LookupChallenge& challenge, std::span<const F> wires)
        : shape_(shape), challenge_(challenge), wires_(wires) {}

    /// As a table row: what partial sum `k` adds.
    Fraction<F> table_step(std::size_t k) const {
        Fraction<F> step;
        const std::size_t end = std::min((k + 1) * shape_.entries_per_sum, shape_.table_slots);
        for (std::size_t slot = k * shape_.entries_per_sum; slot < end; ++slot) {
            step.add(wires_[LookupTableGate::wire_multiplicity(slot)], pole<LookupTableGate>(slot));
        }
        return step;
    }

    /// As a lookup row: what partial sum `k` takes away.
    Fraction<F> lookup_step(std::size_t k) const {
        Fraction<F> step;
        const std::size_t end = std::min((k + 1) * shape_.lookups_per_sum, shape_.lookup_slots);
        for (std::size_t slot = k * shape_.lookups_per_sum; slot < end; ++slot) step.add(Fp(1), pole<LookupGate>(slot));
        return step;
    }

    /// As a table row: the running evaluation, given that of the row above.
    F running_evaluation(F value) const {
        for (std::size_t slot = 0; slot < shape_.table_slots; ++slot) {
            value = value * challenge_.challenge_delta + joined<LookupTableGate>(slot, challenge_.challenge_b);
        }
        return value;
    }

private:
    template <class RowGate>
    F joined(std::size_t slot, Fp weight) const {
        return wires_[RowGate::wire_input(slot)] + wires_[RowGate::wire_output(slot)] * weight;
    }

    template <class RowGate>
    F pole(std::size_t slot) const {
        return F(challenge_.challenge_alpha) - joined<RowGate>(slot, challenge_.challenge_a);
    }

    const LookupShape& shape_;
    const LookupChallenge& challenge_;
    std::span<const F> wires_;
};

/// The terms of one repetition. `local` and `next` hold its running evaluation and then its partial sums, in this row
/// and in the next; `table_values` what the running evaluation must reach at the end of each table.
template <class F>
void lookup_constraint_terms(const LookupRow<F>& row, std::span<const F> selectors, std::span<const F> local,
                             std::span<const F> next, std::span<const Fp> table_values, ConstraintSink<F>& sink) {
    const F& evaluation = local.front();
    const F& total = local.back();
    sink.push(selectors[LAST_ROW] * total);
    // The sums go on from the initial row's last one, so that is the one which must be zero.
    sink.push(selectors[INITIAL_ROW] * total);
    sink.push(selectors[INITIAL_ROW] * evaluation);
    for (std::size_t table = 0; table < table_values.size(); ++table) {
        sink.push(selectors[FIRST_TABLE_END + table] * (evaluation - F(table_values[table])));
    }
    sink.push(selectors[TABLE_ROWS] * (evaluation - row.running_evaluation(next.front())));

    for (std::size_t k = 0; k + 1 < local.size(); ++k) {
        const F change = local[k + 1] - (k == 0 ? next.back() : local[k]);
        const Fraction<F> added = row.table_step(k);
        const Fraction<F> taken = row.lookup_step(k);
        sink.push(selectors[TABLE_ROWS] * (change * added.denominator - added.numerator));
        sink.push(selectors[LOOKUP_ROWS] * (change * taken.denominator + taken.numerator));
    }
}

}  // namespace kov::proof
