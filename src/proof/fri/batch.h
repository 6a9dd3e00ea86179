#pragma once

#include <vector>

#include "proof/field/extension.h"
#include "proof/field/random.h"
#include "proof/fri/merkle_tree.h"
#include "proof/timing_tree.h"

namespace kov::proof {

/// Polynomials of one length that are committed together. It never changes, and is wiped when it goes.
struct PolynomialBatch {
    /// One column of coefficients for each polynomial.
    FieldMatrix polynomials;
    KeccakMerkleTree tree;
    std::size_t degree_log = 0;
    std::size_t rate_bits = 0;
    bool blinding = false;

    /// Column c, row j holds polynomial c at 7 * w^reverse_bits(j), where w has the order 2^(degree_log + rate_bits).
    /// The salt columns of a blinded batch follow those of the polynomials.
    KOV_FIELD_INLINE const FieldMatrix& lde() const { return tree.leaves(); }
};

struct CommitOptions {
    std::size_t rate_bits = 0;
    std::size_t cap_height = 0;
    /// Where the salt comes from. Without it the batch is not blinded.
    RandomElements* salt = nullptr;
};

/// Commits to polynomials given as columns of coefficients. Panics for an empty batch.
PolynomialBatch commit_polynomial_coeffs(FieldMatrix polynomials, const CommitOptions& options, TimingTree& timing);

/// Commits to polynomials given as columns of their values at g^0, g^1 and so on: the rows of a circuit.
PolynomialBatch commit_polynomial_values(const FieldMatrix& values, const CommitOptions& options, TimingTree& timing);

/// The value of every polynomial of each batch at `point`, a list for each batch, computed on all cores. The batches
/// have polynomials of one length.
std::vector<std::vector<Fp2>> evaluate_polynomials_at(std::span<const PolynomialBatch* const> batches, Fp2 point);

}  // namespace kov::proof
