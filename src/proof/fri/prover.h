#pragma once

#include <span>

#include "proof/fri/batch.h"
#include "proof/fri/challenger.h"
#include "proof/fri/instance.h"
#include "proof/fri/params.h"
#include "proof/fri/proof.h"

namespace kov::proof {

/// Proves the openings of `batches`. The challenger must just have observed the opened values.
///
/// The proof follows from the arguments alone, whatever the number of threads and the instruction set. Panics when the
/// oracles do not fit `batches` or `params`.
FriProof prove_fri_openings(std::span<const FriPointBatch> batches, std::span<const PolynomialBatch* const> oracles,
                            Challenger& challenger, const FriParams& params, TimingTree& timing);

}  // namespace kov::proof
