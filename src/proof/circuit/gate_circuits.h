#pragma once

// The gates' constraints as operations of another circuit, which can thereby check a proof. No spend uses this.
//
// They are written out here and do not reuse the gates' templates, because each operation takes a slot: their number
// and order decide the size and the digest of the checking circuit.

#include "proof/circuit/builder.h"

namespace kov::proof {

/// `GateEvalVars` at the opening point, as targets.
struct GateEvalTargets {
    std::span<const ExtensionTarget> local_constants;
    std::span<const ExtensionTarget> local_wires;
    HashTarget public_inputs_hash;
};

/// Where a gate type stands among the selectors of its circuit.
struct GateSelector {
    std::size_t gate_index = 0;
    std::size_t selector_index = 0;
    SelectorGroup group;
    std::size_t num_selectors = 0;
    std::size_t num_lookup_selectors = 0;
};

/// Targets for the values of `Gate::eval_unfiltered`, in the same order.
std::vector<ExtensionTarget> eval_unfiltered_circuit(CircuitBuilder& builder, const Gate& gate,
                                                     const GateEvalTargets& vars);

ExtensionTarget compute_gate_filter_circuit(CircuitBuilder& builder, std::size_t gate_index, SelectorGroup group,
                                            ExtensionTarget selector, bool many_selectors);

/// Adds filter * constraint k to `combined[k]`, as far as both lists go. The constants here include the selectors.
void eval_filtered_circuit(CircuitBuilder& builder, const Gate& gate, GateEvalTargets vars,
                           const GateSelector& selector, std::span<ExtensionTarget> combined);

}  // namespace kov::proof
