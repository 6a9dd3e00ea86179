#pragma once

// What FRI is told about a proof: which batches were committed, and which polynomials were opened where.

#include <initializer_list>
#include <vector>

#include "proof/field/extension.h"

namespace kov::proof {

/// The number of random elements at the end of every leaf of a batch.
constexpr std::size_t salt_size(bool salted) {
    return salted ? 4 : 0;
}

struct FriOracle {
    std::size_t num_polys = 0;
    bool blinding = false;
};

struct FriPolynomialRef {
    std::size_t oracle_index = 0;
    std::size_t polynomial_index = 0;
};

/// The polynomials that are opened at one point.
struct FriPointBatch {
    Fp2 point;
    std::vector<FriPolynomialRef> polynomials;
};

struct FriInstance {
    std::vector<FriOracle> oracles;
    std::vector<FriPointBatch> batches;
};

/// One value for each polynomial of a `FriPointBatch`, in its order.
using FriOpenedValues = std::vector<Fp2>;

/// The values of a circuit's committed polynomials at zeta; those named "next" at g * zeta, one row further.
struct OpeningSet {
    std::vector<Fp2> constants;
    std::vector<Fp2> plonk_sigmas;
    std::vector<Fp2> wires;
    std::vector<Fp2> plonk_zs;
    std::vector<Fp2> plonk_zs_next;
    std::vector<Fp2> partial_products;
    std::vector<Fp2> quotient_polys;
    std::vector<Fp2> lookup_zs;
    std::vector<Fp2> lookup_zs_next;

    friend bool operator==(const OpeningSet&, const OpeningSet&) = default;
};

/// Lists of an `OpeningSet`, one after the other.
std::vector<Fp2> concat_ext_slices(std::initializer_list<std::span<const Fp2>> slices);

/// The counts of a circuit that decide what it commits to.
struct CircuitSizes {
    std::size_t degree_bits = 0;
    std::size_t num_constants = 0;
    std::size_t num_routed_wires = 0;
    std::size_t num_wires = 0;
    std::size_t num_challenges = 0;
    /// These three are counted per challenge.
    std::size_t num_partial_products = 0;
    std::size_t quotient_degree_factor = 0;
    std::size_t num_lookup_polys = 0;
};

/// The oracles are, in order: constants and sigmas; wires; Z, partial products and lookups; quotient chunks.
/// The batches are those at zeta and at g * zeta.
FriInstance build_fri_instance(const CircuitSizes& sizes, Fp2 zeta);

/// The values in the order of the batches of `build_fri_instance`.
std::vector<FriOpenedValues> opening_set_to_fri_openings(const OpeningSet& openings);

}  // namespace kov::proof
