#pragma once

#include <memory>
#include <vector>

#include "base/bytes.h"
#include "proof/gates/evaluation.h"

namespace kov::proof {

/// A fixed list of (input, output) pairs. Copies share the one list, and tables with equal pairs are equal.
class LookupTable {
public:
    struct Entry {
        std::uint16_t input = 0;
        std::uint16_t output = 0;

        bool operator==(const Entry&) const = default;
    };

    explicit LookupTable(std::vector<Entry> entries);

    std::span<const Entry> entries() const { return *entries_; }

    /// Keccak-256 of the pairs, each value as two little-endian bytes. It tells the gates of two tables apart.
    const ByteArray<32>& lut_hash() const { return hash_; }

    /// The position of the first equal table in a circuit's list. Panics when there is none.
    std::size_t index_in(std::span<const LookupTable> luts) const;

    bool operator==(const LookupTable& other) const {
        return entries_ == other.entries_ || *entries_ == *other.entries_;
    }

private:
    std::shared_ptr<const std::vector<Entry>> entries_;
    ByteArray<32> hash_;
};

/// Pairs that must occur in a table. The lookup argument checks them; the gate has no constraints of its own.
struct LookupGate {
    static constexpr std::size_t WIRES_PER_SLOT = 2;

    LookupTable lut;
    std::size_t num_slots = 0;

    static constexpr std::size_t slots_for(std::size_t num_routed_wires) { return num_routed_wires / WIRES_PER_SLOT; }
    static constexpr std::size_t wire_input(std::size_t slot) { return WIRES_PER_SLOT * slot; }
    static constexpr std::size_t wire_output(std::size_t slot) { return WIRES_PER_SLOT * slot + 1; }

    GateShape shape() const { return {.num_wires = WIRES_PER_SLOT * num_slots, .num_ops = num_slots}; }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>&, ConstraintSink<F>&) const {}
};

/// The table's own pairs, each with the number of times it is looked up. They fill the rows downwards, ending in
/// `last_lut_row`.
struct LookupTableGate {
    static constexpr std::size_t WIRES_PER_SLOT = 3;

    LookupTable lut;
    std::size_t num_slots = 0;
    std::size_t last_lut_row = 0;

    static constexpr std::size_t slots_for(std::size_t num_routed_wires) { return num_routed_wires / WIRES_PER_SLOT; }
    static constexpr std::size_t wire_input(std::size_t slot) { return WIRES_PER_SLOT * slot; }
    static constexpr std::size_t wire_output(std::size_t slot) { return WIRES_PER_SLOT * slot + 1; }
    static constexpr std::size_t wire_multiplicity(std::size_t slot) { return WIRES_PER_SLOT * slot + 2; }

    GateShape shape() const { return {.num_wires = WIRES_PER_SLOT * num_slots, .num_ops = num_slots}; }

    template <class F>
    void eval_unfiltered(const GateEvalVars<F>&, ConstraintSink<F>&) const {}
};

}  // namespace kov::proof
