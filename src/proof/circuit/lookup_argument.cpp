#include "proof/circuit/lookup_argument.h"

#include "proof/circuit/lookup_terms.h"

namespace kov::proof {
namespace {

/// Each lookup counts at the last entry with its pair: a table may give one input several outputs. A pair that is not
/// in the table counts nowhere, and so leaves a proof that the verifier refuses.
SecretVector<std::uint64_t> count_lookups(const LookupTable& lut, std::span<const Lookup> lookups,
                                          const PartitionWitness& witness) {
    const auto entries = lut.entries();
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i) positions[{entries[i].input, entries[i].output}] = i;

    SecretVector<std::uint64_t> multiplicities(entries.size());
    for (const Lookup& lookup : lookups) {
        const auto found = positions.find(
            {witness.get_target(lookup.looking_in).value(), witness.get_target(lookup.looking_out).value()});
        if (found != positions.end()) ++multiplicities[found->second];
    }
    return multiplicities;
}

Fp quotient_of(const Fraction<Fp>& fraction) {
    return fraction.numerator * goldilocks_inverse(fraction.denominator);
}

}  // namespace

void set_lookup_wires(const CircuitData& circuit, PartitionWitness& witness) {
    for (std::size_t table = 0; table < circuit.common.luts.size(); ++table) {
        const LookupShape shape(circuit.common);
        const LookupTable& lut = circuit.common.luts[table];
        const LookupWire& rows = circuit.prover_only.lookup_rows[table];
        const std::vector<Lookup>& lookups = circuit.prover_only.lut_to_lookups[table];
        SecretVector<std::uint64_t> multiplicities = count_lookups(lut, lookups, witness);

        const LookupTable::Entry filler = lut.entries().front();
        for (std::size_t slot = (lookups.size() - 1) % shape.lookup_slots + 1; slot < shape.lookup_slots; ++slot) {
            witness.set_target(Target::wire(rows.last_lut_gate - 1, LookupGate::wire_input(slot)), Fp(filler.input));
            witness.set_target(Target::wire(rows.last_lut_gate - 1, LookupGate::wire_output(slot)), Fp(filler.output));
            ++multiplicities.front();
        }

        for (std::size_t i = 0; i < multiplicities.size(); ++i) {
            const std::size_t column = LookupTableGate::wire_multiplicity(i % shape.table_slots);
            witness.set_target(Target::wire(rows.first_lut_gate - i / shape.table_slots, column),
                               Fp(multiplicities[i]));
        }
    }
}

void compute_lookup_polynomials(const CircuitData& circuit, const FieldMatrix& trace, const LookupChallenge& challenge,
                                std::size_t index, FieldMatrix& accumulators) {
    const LookupShape shape(circuit.common);
    const std::size_t evaluation_column = circuit.common.first_lookup_poly(index);
    SecretVector<Fp> wires(trace.columns());
    const LookupRow<Fp> slots(shape, challenge, wires);

    for (const LookupWire& rows : circuit.prover_only.lookup_rows) {
        Fp evaluation;
        Fp sum;
        for (std::size_t row = rows.first_lut_gate + 1; row-- > rows.last_lu_gate;) {
            for (std::size_t column = 0; column < wires.size(); ++column) wires[column] = trace.at(column, row);
            const bool is_table_row = row >= rows.last_lut_gate;
            if (is_table_row)
                accumulators.at(evaluation_column, row) = evaluation = slots.running_evaluation(evaluation);
            for (std::size_t k = 0; k < shape.num_sums; ++k) {
                sum += is_table_row ? quotient_of(slots.table_step(k)) : -quotient_of(slots.lookup_step(k));
                accumulators.at(evaluation_column + 1 + k, row) = sum;
            }
        }
    }
}

}  // namespace kov::proof
