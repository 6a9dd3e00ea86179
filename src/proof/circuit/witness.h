#pragma once

// The values of a circuit's targets. They are secrets: every container here wipes itself, and no message shows one.

#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/secret.h"
#include "proof/circuit/target.h"
#include "proof/field/extension.h"
#include "proof/field/matrix.h"
#include "proof/poseidon/poseidon.h"

namespace kov::proof {

/// What generators produce, before it is checked against the witness.
using GeneratedValues = SecretVector<std::pair<Target, Fp>>;

/// The inputs of a circuit, as the caller of the prover sets them.
class PartialWitness {
public:
    using Values = std::map<Target, Fp, std::less<>, WipingAllocator<std::pair<const Target, Fp>>>;

    /// Panics when the target already has another value.
    void set_target(Target target, Fp value);
    void set_hash_target(const HashTarget& target, const FieldHash& value);

    const Values& values() const { return values_; }

private:
    Values values_;
};

/// Tells for every target which class of connected targets it is in, by the index of the class's representative.
struct RepresentativeMap {
    TargetNumbering numbering;
    std::vector<std::size_t> representatives;

    std::size_t representative(Target target) const { return representatives[numbering.target_index(target)]; }
};

/// One value for each class of connected targets, so that copy constraints hold by construction.
class PartitionWitness {
public:
    /// The map must outlive the witness.
    explicit PartitionWitness(const RepresentativeMap& map) : map_(&map), values_(map.representatives.size()) {}

    /// Returns the class's representative if this gave the class its value. Panics when it already has another.
    std::optional<std::size_t> set_target(Target target, Fp value);

    std::optional<Fp> try_get_target(Target target) const { return values_[map_->representative(target)]; }

    /// These panic for a target without a value.
    Fp get_target(Target target) const;
    Fp2 get_extension(ExtensionTarget target) const { return {get_target(target[0]), get_target(target[1])}; }
    std::vector<Fp> get_targets(std::span<const Target> targets) const;

    /// Writes the circuit's rows of the trace, the first rows of a column for each wire. A cell without a value is
    /// zero; the rows after them are left as they are.
    void write_rows(FieldMatrix& trace) const;

private:
    const RepresentativeMap* map_;
    SecretVector<std::optional<Fp>> values_;
};

}  // namespace kov::proof
