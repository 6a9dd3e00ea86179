#pragma once

// Turns copy constraints into a permutation of the routed cells whose cycles are the classes of equal cells.

#include "proof/circuit/blinding.h"
#include "proof/circuit/common_data.h"
#include "proof/circuit/layout.h"

namespace kov::proof {

/// The classes of targets that the constraints connect, directly or through others.
RepresentativeMap partition_targets(const TargetNumbering& numbering, std::span<const CopyConstraint> constraints);

/// Writes the sigma polynomials' values behind the constants in `constants_sigmas`. Each routed cell gets the label of
/// the next cell of its class, in the order of rows and then of columns; `subgroup` holds the powers of g.
void write_sigma_polynomials(FieldMatrix& constants_sigmas, const CommonCircuitData& common,
                             const RepresentativeMap& classes, const BlindingRows& blinding,
                             std::span<const Fp> subgroup);

}  // namespace kov::proof
