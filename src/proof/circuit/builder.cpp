#include "proof/circuit/builder.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "proof/circuit/gadgets.h"

namespace kov::proof {
namespace {

/// The bit length of p^2, the order of the field that challenges come from.
constexpr std::size_t EXTENSION_FIELD_BITS = 128;

}  // namespace

CircuitBuilder::CircuitBuilder(CircuitConfig config) {
    const FriConfig& fri = config.fri_config;
    const std::size_t query_bits = fri.num_query_rounds * fri.rate_bits + fri.proof_of_work_bits;
    if (std::min(EXTENSION_FIELD_BITS, query_bits) < config.security_bits) {
        panic("FRI params fall short of target security");
    }
    layout_.config = std::move(config);
}

Target CircuitBuilder::add_virtual_target() {
    return Target::virtual_target(layout_.num_virtual_targets++);
}

void CircuitBuilder::register_public_input(Target target) {
    layout_.public_inputs.push_back(target);
}

Target CircuitBuilder::add_public_input() {
    const Target target = add_virtual_target();
    register_public_input(target);
    return target;
}

HashTarget CircuitBuilder::add_public_hash_input() {
    HashTarget hash;
    for (Target& element : hash) element = add_public_input();
    return hash;
}

Target CircuitBuilder::constant_target(Fp value) {
    const auto [entry, is_new] = constants_to_targets_.try_emplace(value.value());
    if (is_new) {
        entry->second = add_virtual_target();
        targets_to_constants_.emplace(entry->second, value);
    }
    return entry->second;
}

std::optional<Fp> CircuitBuilder::target_as_constant(Target target) const {
    const auto found = targets_to_constants_.find(target);
    if (found == targets_to_constants_.end()) return std::nullopt;
    return found->second;
}

ExtensionTarget CircuitBuilder::constant_extension(Fp2 value) {
    constant_target(Fp());
    const Target c0 = constant_target(value.c0);
    const Target c1 = constant_target(value.c1);
    return {c0, c1};
}

std::optional<Fp2> CircuitBuilder::target_as_constant_ext(ExtensionTarget target) const {
    const std::optional<Fp> c0 = target_as_constant(target[0]);
    const std::optional<Fp> c1 = target_as_constant(target[1]);
    if (!c0 || !c1) return std::nullopt;
    return Fp2(*c0, *c1);
}

void CircuitBuilder::connect(Target a, Target b) {
    for (const Target target : {a, b}) {
        if (target.is_wire() && target.column() >= config().num_routed_wires) {
            panic("Tried to route a wire that isn't routable");
        }
    }
    layout_.copy_constraints.push_back({a, b, context_name_path()});
}

std::size_t CircuitBuilder::register_gate_type(const Gate& gate) {
    std::vector<Gate>& gates = layout_.gates;
    const auto index = static_cast<std::size_t>(std::find(gates.begin(), gates.end(), gate) - gates.begin());
    if (index == gates.size()) gates.push_back(gate);
    return index;
}

std::size_t CircuitBuilder::add_gate(const Gate& gate, std::vector<Fp> constants) {
    const GateShape& shape = gate.shape();
    if (shape.num_wires > config().num_wires) {
        panic(fmt::format("\"{}\" requires {} wires, but our CircuitConfig has only {}", gate.id(), shape.num_wires,
                          config().num_wires));
    }
    if (shape.num_constants > config().num_constants) {
        panic(fmt::format("\"{}\" requires {} constants, but our CircuitConfig has only {}", gate.id(),
                          shape.num_constants, config().num_constants));
    }
    if (constants.size() > shape.num_constants) panic("Too many constants.");
    constants.resize(shape.num_constants);

    const std::size_t row = num_rows();
    if (std::holds_alternative<ConstantGate>(gate.kind())) {
        for (std::size_t i = 0; i < shape.num_constants; ++i) constant_generators_.push_back({row, i, i, Fp()});
    }
    layout_.gate_instances.push_back({register_gate_type(gate), std::move(constants)});
    return row;
}

CircuitBuilder::Slot CircuitBuilder::find_slot(const Gate& gate, std::span<const Fp> params,
                                               std::span<const Fp> constants) {
    std::vector<std::uint64_t> words;
    for (const Fp param : params) words.push_back(param.value());
    const auto [entry, is_new] = current_slots_.try_emplace({gate.id(), std::move(words)});
    if (is_new) entry->second.row = add_gate(gate, {constants.begin(), constants.end()});

    const Slot slot = entry->second;
    if (++entry->second.op >= gate.shape().num_ops) current_slots_.erase(entry);
    return slot;
}

void CircuitBuilder::add_generator(WitnessGenerator generator) {
    layout_.generators.push_back(std::move(generator));
}

std::size_t CircuitBuilder::add_lookup_table(LookupTable table) {
    if (table.entries().empty()) panic("a lookup table has no entries");
    layout_.luts.push_back(std::move(table));
    layout_.lut_to_lookups.emplace_back();
    return layout_.luts.size() - 1;
}

Target CircuitBuilder::add_lookup(Target input, std::size_t table_index) {
    if (table_index >= layout_.luts.size()) {
        panic(fmt::format("index idx: {} greater than the total number of created LUTS: {}", table_index,
                          layout_.luts.size()));
    }
    const Target output = add_virtual_target();
    layout_.lut_to_lookups[table_index].push_back({input, output});
    return output;
}

void CircuitBuilder::push_context(std::string name) {
    if (open_contexts_.empty()) panic("assertion failed: self.is_open()");
    open_contexts_.push_back(std::move(name));
}

void CircuitBuilder::pop_context() {
    if (open_contexts_.empty()) panic("assertion failed: self.is_open()");
    open_contexts_.pop_back();
}

std::string CircuitBuilder::context_name_path() const {
    return fmt::format("{}", fmt::join(open_contexts_, " > "));
}

CircuitLayout CircuitBuilder::finish() && {
    place_public_inputs();
    for (std::size_t table = 0; table < layout_.luts.size(); ++table) place_lookup_table(table);
    place_constants();
    collect_gate_generators();
    return std::move(layout_);
}

void CircuitBuilder::place_public_inputs() {
    const HashTarget hash = builder_hash_no_pad(*this, layout_.public_inputs);
    const std::size_t row = add_gate(Gate(PublicInputGate{}));
    for (std::size_t i = 0; i < hash.size(); ++i) connect(hash[i], Target::wire(row, i));
    for (std::size_t column = hash.size(); column < config().num_wires; ++column) {
        add_generator(RandomValueGenerator{Target::wire(row, column)});
    }
}

void CircuitBuilder::place_lookup_table(std::size_t table_index) {
    const LookupTable& lut = layout_.luts[table_index];
    const std::vector<Lookup>& lookups = layout_.lut_to_lookups[table_index];
    const std::size_t table_slots = LookupTableGate::slots_for(config().num_routed_wires);
    if (lookups.empty()) panic(fmt::format("LUT number {} is unused", table_index));
    if (table_slots == 0) panic("chunk size must be non-zero");

    LookupWire rows{.last_lu_gate = num_rows()};
    const Gate lookup_gate(LookupGate{lut, LookupGate::slots_for(config().num_routed_wires)});
    for (const Lookup& lookup : lookups) {
        const Slot slot = find_slot(lookup_gate, std::array{Fp(table_index)}, {});
        connect(Target::wire(slot.row, LookupGate::wire_input(slot.op)), lookup.looking_in);
        connect(Target::wire(slot.row, LookupGate::wire_output(slot.op)), lookup.looking_out);
    }

    rows.last_lut_gate = num_rows();
    const Gate table_gate(LookupTableGate{lut, table_slots, rows.last_lut_gate});
    for (std::size_t placed = 0; placed < lut.entries().size(); placed += table_slots) {
        rows.first_lut_gate = add_gate(table_gate);
    }

    // The slots after the table's end hold (0, 0). Were their multiplicities free, that pair would be in every table.
    const Target zero = constant_target(Fp());
    for (std::size_t slot = (lut.entries().size() - 1) % table_slots + 1; slot < table_slots; ++slot) {
        connect(Target::wire(rows.last_lut_gate, LookupTableGate::wire_multiplicity(slot)), zero);
    }

    // The running sums start, at zero, in this row.
    add_gate(Gate(NoopGate{}));
    layout_.lookup_rows.push_back(rows);
}

void CircuitBuilder::place_constants() {
    if (config().num_constants == 0) panic("the configuration has no constant columns");
    const Gate gate(ConstantGate{config().num_constants});
    while (constant_generators_.size() < constants_to_targets_.size()) add_gate(gate);

    auto generator = constant_generators_.begin();
    for (const auto& [value, target] : constants_to_targets_) {
        generator->constant = Fp(value);
        layout_.gate_instances[generator->row].constants[generator->constant_index] = generator->constant;
        connect(Target::wire(generator->row, generator->wire_index), target);
        add_generator(*generator++);
    }
}

void CircuitBuilder::collect_gate_generators() {
    // The generator of a free slot would wait for its inputs for ever.
    std::map<std::size_t, std::size_t> used_ops_by_row;
    for (const auto& [key, free_slot] : current_slots_) used_ops_by_row[free_slot.row] = free_slot.op;

    for (std::size_t row = 0; row < num_rows(); ++row) {
        const GateInstance& instance = layout_.gate_instances[row];
        std::vector<WitnessGenerator> all = gate_generators(layout_.gates[instance.gate], row, instance.constants);
        const std::size_t used = used_ops_by_row.contains(row) ? used_ops_by_row[row] : all.size();
        for (std::size_t op = 0; op < used; ++op) add_generator(std::move(all[op]));
    }
}

}  // namespace kov::proof
