#include "proof/circuit/witness.h"

#include <fmt/core.h>

#include "base/panic.h"

namespace kov::proof {

void PartialWitness::set_target(Target target, Fp value) {
    if (values_.try_emplace(target, value).first->second != value) {
        panic(fmt::format("Target {} was set twice with different values", target_text(target)));
    }
}

void PartialWitness::set_hash_target(const HashTarget& target, const FieldHash& value) {
    for (std::size_t i = 0; i < target.size(); ++i) set_target(target[i], value[i]);
}

std::optional<std::size_t> PartitionWitness::set_target(Target target, Fp value) {
    const std::size_t representative = map_->representative(target);
    std::optional<Fp>& slot = values_[representative];
    if (!slot) {
        slot = value;
        return representative;
    }
    if (*slot != value)
        panic(fmt::format("Partition containing {} was set twice with different values", target_text(target)));
    return std::nullopt;
}

Fp PartitionWitness::get_target(Target target) const {
    const std::optional<Fp> value = try_get_target(target);
    if (!value) panic(fmt::format("{} has no value", target_text(target)));
    return *value;
}

std::vector<Fp> PartitionWitness::get_targets(std::span<const Target> targets) const {
    std::vector<Fp> values;
    values.reserve(targets.size());
    for (const Target target : targets) values.push_back(get_target(target));
    return values;
}

void PartitionWitness::write_rows(FieldMatrix& trace) const {
    const TargetNumbering& numbering = map_->numbering;
    if (trace.rows() < numbering.num_rows || trace.columns() != numbering.num_wires) {
        panic("the trace does not have room for the circuit");
    }
    for (std::size_t column = 0; column < numbering.num_wires; ++column) {
        for (std::size_t row = 0; row < numbering.num_rows; ++row) {
            trace.at(column, row) = try_get_target(Target::wire(row, column)).value_or(Fp());
        }
    }
}

}  // namespace kov::proof
