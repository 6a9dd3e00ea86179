#pragma once

#include <vector>

#include "proof/circuit/config.h"
#include "proof/fri/instance.h"
#include "proof/fri/merkle_tree.h"
#include "proof/gates/gate.h"

namespace kov::proof {

/// Which selector column tells of each gate type's rows.
struct SelectorsInfo {
    /// For each gate type, its column.
    std::vector<std::size_t> selector_indices;
    /// For each column, its gate types.
    std::vector<SelectorGroup> groups;

    bool operator==(const SelectorsInfo&) const = default;
};

/// The lookup selector columns, counted from the first. One more for each table marks the row where that table ends.
enum LookupSelector : std::size_t { TABLE_ROWS, LOOKUP_ROWS, INITIAL_ROW, LAST_ROW, FIRST_TABLE_END };

/// The shape of a circuit, which prover and verifier share. It says nothing of the wiring.
///
/// The constant columns of a row are its selectors, then its lookup selectors, then its gate's own constants.
struct CommonCircuitData {
    CircuitConfig config;
    FriParams fri_params;
    /// In the order of `gate_sort_is_less`. A row's selector holds its gate's position here.
    std::vector<Gate> gates;
    SelectorsInfo selectors_info;
    std::size_t quotient_degree_factor = 0;
    /// The most that one gate has.
    std::size_t num_gate_constraints = 0;
    std::size_t num_constants = 0;
    std::size_t num_public_inputs = 0;
    /// The cell in column c of row r is known to the permutation argument as k_is[c] * g^r.
    std::vector<Fp> k_is;
    /// These two are counted per challenge.
    std::size_t num_partial_products = 0;
    std::size_t num_lookup_polys = 0;
    std::size_t num_lookup_selectors = 0;
    std::vector<LookupTable> luts;

    std::size_t degree_bits() const { return fri_params.degree_bits; }
    std::size_t degree() const { return std::size_t{1} << degree_bits(); }
    std::size_t num_selectors() const { return selectors_info.groups.size(); }
    std::size_t first_gate_constant() const { return num_selectors() + num_lookup_selectors; }

    /// The second batch of a proof holds every challenge's Z, then their partial products, then their lookup
    /// polynomials.
    std::size_t first_partial_product(std::size_t challenge) const {
        return config.num_challenges + challenge * num_partial_products;
    }
    std::size_t first_lookup_poly(std::size_t challenge) const {
        return first_partial_product(config.num_challenges) + challenge * num_lookup_polys;
    }
    std::size_t num_accumulator_polys() const { return first_lookup_poly(config.num_challenges); }
    std::size_t num_all_lookup_polys() const { return config.num_challenges * num_lookup_polys; }
    std::size_t num_quotient_polys() const { return config.num_challenges * quotient_degree_factor; }

    CircuitSizes sizes() const;

    bool operator==(const CommonCircuitData&) const = default;
};

/// Derives the rest from the gate types, in any order, and the counts. Panics when they do not fit the configuration.
CommonCircuitData make_common_data(CircuitConfig config, std::vector<Gate> gates, std::size_t degree_bits,
                                   std::size_t num_public_inputs, std::vector<LookupTable> luts = {},
                                   const Log& log = {});

/// What binds a verifier to one circuit's wiring and constants.
struct VerifierOnlyData {
    MerkleCap constants_sigmas_cap;
    KeccakDigest circuit_digest;

    bool operator==(const VerifierOnlyData&) const = default;
};

VerifierOnlyData make_verifier_data(MerkleCap constants_sigmas_cap, std::size_t degree_bits,
                                    std::span<const Fp> domain_separator = {});

}  // namespace kov::proof
