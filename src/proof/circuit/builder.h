#pragma once

#include <map>
#include <optional>
#include <tuple>

#include "proof/circuit/layout.h"

namespace kov::proof {

/// Writes a circuit down, operation by operation. Values come later, from the witness generators.
///
/// The order of the calls decides which row and slot each operation gets, and so the circuit's digest. Make one call
/// per statement: C++ leaves the order of function arguments open. Misuse is a broken invariant and panics.
class CircuitBuilder {
public:
    /// An operation's place in a row that several share.
    struct Slot {
        std::size_t row = 0;
        std::size_t op = 0;
    };

    explicit CircuitBuilder(CircuitConfig config);

    const CircuitConfig& config() const { return layout_.config; }
    std::size_t num_rows() const { return layout_.gate_instances.size(); }

    Target add_virtual_target();

    template <std::size_t N>
    std::array<Target, N> add_virtual_targets() {
        std::array<Target, N> targets;
        for (Target& target : targets) target = add_virtual_target();
        return targets;
    }

    void register_public_input(Target target);
    Target add_public_input();
    HashTarget add_public_hash_input();

    /// The one target that holds `value`.
    Target constant_target(Fp value);
    std::optional<Fp> target_as_constant(Target target) const;

    ExtensionTarget constant_extension(Fp2 value);
    ExtensionTarget zero_extension() { return constant_extension(Fp()); }
    ExtensionTarget one_extension() { return constant_extension(Fp(1)); }
    std::optional<Fp2> target_as_constant_ext(ExtensionTarget target) const;

    /// Requires the two to be equal. A wire must be in a routed column.
    void connect(Target a, Target b);

    template <std::size_t N>
    void connect(const std::array<Target, N>& a, const std::array<Target, N>& b) {
        for (std::size_t i = 0; i < N; ++i) connect(a[i], b[i]);
    }

    /// Places a row and returns its number. Constants that are left out are zero.
    std::size_t add_gate(const Gate& gate, std::vector<Fp> constants = {});

    /// The next free slot among the rows of `gate` that were opened for equal `params`; a full row starts a new one.
    Slot find_slot(const Gate& gate, std::span<const Fp> params, std::span<const Fp> constants);

    void add_generator(WitnessGenerator generator);

    /// multiplicand_0 * multiplicand_1 + const_1 * addend. A trivial or repeated operation takes no slot.
    Target arithmetic(Fp const_1, Target multiplicand_0, Target multiplicand_1, Target addend);

    /// const_0 * multiplicand_0 * multiplicand_1 + const_1 * addend. A trivial or repeated operation takes no slot.
    ExtensionTarget arithmetic_extension(Fp const_0, Fp const_1, ExtensionTarget multiplicand_0,
                                         ExtensionTarget multiplicand_1, ExtensionTarget addend);

    /// Returns the table's index. Every table must be looked into at least once.
    std::size_t add_lookup_table(LookupTable table);

    /// The output that the table pairs with `input`.
    Target add_lookup(Target input, std::size_t table_index);

    /// Contexts name the copy constraints made inside them. The outermost, "root", is open from the start.
    void push_context(std::string name);
    void pop_context();
    std::string context_name_path() const;

    void set_domain_separator(std::vector<Fp> separator) { layout_.domain_separator = std::move(separator); }

    /// Places the rows that close every circuit (public inputs, lookups, constants) and adds the rows' generators.
    CircuitLayout finish() &&;

private:
    template <class T>
    using Operation = std::tuple<std::uint64_t, std::uint64_t, T, T, T>;

    std::size_t register_gate_type(const Gate& gate);
    void place_public_inputs();
    void place_lookup_table(std::size_t table_index);
    void place_constants();
    void collect_gate_generators();

    CircuitLayout layout_;
    std::vector<std::string> open_contexts_{"root"};
    /// Ordered by value, which is the order in which constants get their wires.
    std::map<std::uint64_t, Target> constants_to_targets_;
    std::map<Target, Fp> targets_to_constants_;
    /// One for each constant wire placed so far, still without its value.
    std::vector<ConstantGenerator> constant_generators_;
    std::map<Operation<Target>, Target> base_arithmetic_results_;
    std::map<Operation<ExtensionTarget>, ExtensionTarget> arithmetic_results_;
    /// By gate id and parameters, the next free slot of each row that has one.
    std::map<std::pair<std::string, std::vector<std::uint64_t>>, Slot> current_slots_;
};

}  // namespace kov::proof
