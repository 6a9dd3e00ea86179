#include "proof/circuit/target.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace kov::proof {

std::string target_text(Target target) {
    if (target.is_wire()) return fmt::format("Wire(Wire {{ row: {}, column: {} }})", target.row(), target.column());
    return fmt::format("VirtualTarget {{ index: {} }}", target.index());
}

std::size_t TargetNumbering::target_index(Target target) const {
    if (target.is_wire()) {
        if (target.row() < num_rows && target.column() < num_wires) return target.row() * num_wires + target.column();
    } else if (target.index() < num_virtual_targets) {
        return num_rows * num_wires + target.index();
    }
    panic(fmt::format("{} is outside the circuit", target_text(target)));
}

}  // namespace kov::proof
