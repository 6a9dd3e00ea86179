#pragma once

#include <string>
#include <vector>

#include "proof/circuit/config.h"
#include "proof/circuit/generators.h"

namespace kov::proof {

/// One placed row.
struct GateInstance {
    /// A position in `CircuitLayout::gates`.
    std::size_t gate = 0;
    /// As many as the gate has.
    std::vector<Fp> constants;
};

struct CopyConstraint {
    Target a;
    Target b;
    /// The contexts that were open when it was made.
    std::string name;
};

/// The rows of one lookup table. The argument's sums run from higher rows to lower ones, hence the names.
struct LookupWire {
    /// The lowest `LookupGate` row.
    std::size_t last_lu_gate = 0;
    /// The lowest and the highest `LookupTableGate` row.
    std::size_t last_lut_gate = 0;
    std::size_t first_lut_gate = 0;
};

struct Lookup {
    Target looking_in;
    Target looking_out;
};

/// A circuit as its builder wrote it down, without blinding and padding rows.
struct CircuitLayout {
    CircuitConfig config;
    /// Mixed into the circuit digest.
    std::vector<Fp> domain_separator;
    /// Each gate type once, in the order of first use.
    std::vector<Gate> gates;
    std::vector<GateInstance> gate_instances;
    std::vector<Target> public_inputs;
    std::size_t num_virtual_targets = 0;
    std::vector<CopyConstraint> copy_constraints;
    std::vector<WitnessGenerator> generators;
    /// These three have one entry for each table.
    std::vector<LookupTable> luts;
    std::vector<std::vector<Lookup>> lut_to_lookups;
    std::vector<LookupWire> lookup_rows;

    TargetNumbering numbering() const { return {config.num_wires, gate_instances.size(), num_virtual_targets}; }
};

}  // namespace kov::proof
