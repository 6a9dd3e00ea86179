#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <string>

namespace kov::proof {

/// A variable of a circuit: a cell of the trace (a wire), or a virtual target that only copy constraints tie to cells.
class Target {
public:
    constexpr Target() = default;

    static constexpr Target wire(std::size_t row, std::size_t column) { return {row, column}; }
    static constexpr Target virtual_target(std::size_t index) { return {index, NO_COLUMN}; }

    constexpr bool is_wire() const { return column_ != NO_COLUMN; }

    /// For wires only.
    constexpr std::size_t row() const { return position_; }
    constexpr std::size_t column() const { return column_; }

    /// For virtual targets only.
    constexpr std::size_t index() const { return position_; }

    constexpr auto operator<=>(const Target&) const = default;

private:
    static constexpr std::size_t NO_COLUMN = ~std::size_t{0};

    constexpr Target(std::size_t position, std::size_t column) : position_(position), column_(column) {}

    std::size_t position_ = 0;
    std::size_t column_ = NO_COLUMN;
};

/// How messages name a target.
std::string target_text(Target target);

/// A target that the gadget which made it constrains to 0 or 1.
struct BoolTarget {
    Target target;
};

/// The two components of an extension value.
using ExtensionTarget = std::array<Target, 2>;

/// The four elements of a Poseidon hash.
using HashTarget = std::array<Target, 4>;

constexpr ExtensionTarget extension_target_from_wires(std::size_t row, std::size_t first_column) {
    return {Target::wire(row, first_column), Target::wire(row, first_column + 1)};
}

/// Numbers the targets of a circuit: the cells row by row, and then the virtual targets.
///
/// Blinding and padding rows, nearly all rows of a small circuit, have no numbers: no generator or gadget touches them.
struct TargetNumbering {
    std::size_t num_wires = 0;
    std::size_t num_rows = 0;
    std::size_t num_virtual_targets = 0;

    std::size_t size() const { return num_rows * num_wires + num_virtual_targets; }

    /// Panics for a target that the circuit does not have.
    std::size_t target_index(Target target) const;
};

}  // namespace kov::proof
