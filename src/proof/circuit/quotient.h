#pragma once

// A valid trace makes each vanishing polynomial a multiple of Z_H = X^n - 1, which is zero on the n rows. The prover
// shows this by committing to the quotients.

#include "proof/circuit/vanishing.h"
#include "proof/fri/batch.h"

namespace kov::proof {

/// The coset on which the quotients are computed, with what depends only on its points.
///
/// In bit-reversed order it is the beginning of the coset that batches are extended onto, so the quotient needs no
/// extensions of its own.
struct QuotientDomain {
    enum Column : std::size_t { POINT, FIRST_ROW, ROWS_VANISHING_INVERSE, NUM_COLUMNS };

    /// log2 of the number of points.
    std::size_t size_bits = 0;
    FieldMatrix values;
};

/// Panics when the constraints' degree is too high for the rate.
QuotientDomain make_quotient_domain(const CommonCircuitData& common);

/// One column of coefficients for each alpha.
FieldMatrix compute_quotient_polynomials(const VanishingPlan& plan, const QuotientDomain& domain,
                                         const PolynomialBatch& constants_sigmas, const PolynomialBatch& wires,
                                         const PolynomialBatch& accumulators);

/// Cuts each quotient into `quotient_degree_factor` polynomials of the circuit's degree, lowest first. Panics when more
/// is left over, which takes an invalid trace and a factor that is no power of two.
FieldMatrix split_quotient_polynomials(const FieldMatrix& quotients, const CommonCircuitData& common);

}  // namespace kov::proof
