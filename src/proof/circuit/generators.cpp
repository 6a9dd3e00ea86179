#include "proof/circuit/generators.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace kov::proof {
namespace {

constexpr std::size_t WORD_BITS = 64;

class GateGenerators {
public:
    using List = std::vector<WitnessGenerator>;

    GateGenerators(std::size_t row, std::span<const Fp> constants) : row_(row), constants_(constants) {}

    List operator()(const NoopGate&) const { return {}; }
    List operator()(const ConstantGate&) const { return {}; }
    List operator()(const PublicInputGate&) const { return {}; }
    List operator()(const BaseSumGate& gate) const { return {BaseSplitGenerator{row_, gate.num_limbs}}; }
    List operator()(const ReducingExtensionGate& gate) const { return {ReducingGenerator{row_, gate}}; }
    List operator()(const PoseidonGate&) const { return {PoseidonGenerator{row_}}; }
    List operator()(const PoseidonMdsGate&) const { return {PoseidonMdsGenerator{row_}}; }
    List operator()(const ArithmeticGate& gate) const {
        return each(gate.num_ops,
                    [&](std::size_t i) { return ArithmeticBaseGenerator{row_, constants_[0], constants_[1], i}; });
    }
    List operator()(const ArithmeticExtensionGate& gate) const {
        return each(gate.num_ops,
                    [&](std::size_t i) { return ArithmeticExtensionGenerator{row_, constants_[0], constants_[1], i}; });
    }
    List operator()(const MulExtensionGate& gate) const {
        return each(gate.num_ops, [&](std::size_t i) { return MulExtensionGenerator{row_, constants_[0], i}; });
    }
    List operator()(const LookupGate& gate) const {
        return each(gate.num_slots, [&](std::size_t i) { return LookupGenerator{row_, gate.lut, i}; });
    }
    List operator()(const LookupTableGate& gate) const {
        return each(gate.num_slots, [&](std::size_t i) {
            return LookupTableGenerator{row_, gate.lut, i, gate.num_slots, gate.last_lut_row};
        });
    }

private:
    template <class Make>
    static List each(std::size_t count, Make make) {
        List list;
        for (std::size_t i = 0; i < count; ++i) list.emplace_back(make(i));
        return list;
    }

    std::size_t row_;
    std::span<const Fp> constants_;
};

struct Dependencies {
    using List = std::vector<Target>;

    static List columns(std::size_t row, std::size_t first, std::size_t end) {
        List list;
        for (std::size_t column = first; column < end; ++column) list.push_back(Target::wire(row, column));
        return list;
    }

    /// The operands of an operation are the columns before its output.
    template <class Wires>
    static List operands(std::size_t row, Wires at) {
        return columns(row, at.multiplicand_0, at.output);
    }

    List operator()(const ConstantGenerator&) const { return {}; }
    List operator()(const RandomValueGenerator&) const { return {}; }
    List operator()(const LookupTableGenerator&) const { return {}; }
    List operator()(const CopyGenerator& g) const { return {g.src}; }
    List operator()(const EqualityGenerator& g) const { return {g.x, g.y}; }
    List operator()(const WireSplitGenerator& g) const { return {g.integer}; }
    List operator()(const BaseSplitGenerator& g) const { return {Target::wire(g.row, BaseSumGate::WIRE_SUM)}; }
    List operator()(const LookupGenerator& g) const { return {Target::wire(g.row, LookupGate::wire_input(g.slot_nb))}; }
    List operator()(const ArithmeticBaseGenerator& g) const { return operands(g.row, ArithmeticGate::wires(g.i)); }
    List operator()(const MulExtensionGenerator& g) const { return operands(g.row, MulExtensionGate::wires(g.i)); }
    List operator()(const ArithmeticExtensionGenerator& g) const {
        return operands(g.row, ArithmeticExtensionGate::wires(g.i));
    }
    List operator()(const ReducingGenerator& g) const {
        return columns(g.row, ReducingExtensionGate::WIRE_ALPHA, ReducingExtensionGate::wire_coeff(g.gate.num_coeffs));
    }
    List operator()(const PoseidonGenerator& g) const {
        List list = columns(g.row, PoseidonGate::wire_input(0), PoseidonGate::wire_output(0));
        list.push_back(Target::wire(g.row, PoseidonGate::WIRE_SWAP));
        return list;
    }
    List operator()(const PoseidonMdsGenerator& g) const {
        return columns(g.row, PoseidonMdsGate::wire_input(0), PoseidonMdsGate::wire_output(0));
    }
};

class Run {
public:
    Run(const PartitionWitness& witness, Fp random_value, GeneratedValues& out)
        : witness_(witness), random_value_(random_value), out_(out) {}

    void operator()(const ConstantGenerator& g) { set(g.row, g.wire_index, g.constant); }
    void operator()(const CopyGenerator& g) { out_.emplace_back(g.dst, witness_.get_target(g.src)); }
    void operator()(const RandomValueGenerator& g) { out_.emplace_back(g.target, random_value_); }

    void operator()(const EqualityGenerator& g) {
        const Fp difference = witness_.get_target(g.x) - witness_.get_target(g.y);
        const Fp inverse = inverse_or_zero(difference);
        out_.emplace_back(g.equal.target, Fp(1) - difference * inverse);
        out_.emplace_back(g.inv, inverse);
    }

    void operator()(const WireSplitGenerator& g) {
        std::uint64_t rest = witness_.get_target(g.integer).value();
        for (const std::size_t row : g.gates) {
            const std::uint64_t above = g.num_limbs < WORD_BITS ? rest >> g.num_limbs << g.num_limbs : 0;
            set(row, BaseSumGate::WIRE_SUM, Fp(rest - above));
            rest = above >> (g.num_limbs % WORD_BITS);
        }
    }

    void operator()(const BaseSplitGenerator& g) {
        std::uint64_t rest = get(g.row, BaseSumGate::WIRE_SUM).value();
        for (std::size_t i = 0; i < g.num_limbs; ++i, rest >>= 1) set(g.row, BaseSumGate::wire_limb(i), Fp(rest & 1));
    }

    void operator()(const ArithmeticBaseGenerator& g) {
        const OperationWires at = ArithmeticGate::wires(g.i);
        const Fp product = get(g.row, at.multiplicand_0) * get(g.row, at.multiplicand_1);
        set(g.row, at.output, g.const_0 * product + g.const_1 * get(g.row, at.addend));
    }

    void operator()(const ArithmeticExtensionGenerator& g) {
        const OperationWires at = ArithmeticExtensionGate::wires(g.i);
        const Fp2 product = get_extension(g.row, at.multiplicand_0) * get_extension(g.row, at.multiplicand_1);
        set_extension(g.row, at.output, g.const_0 * product + g.const_1 * get_extension(g.row, at.addend));
    }

    void operator()(const MulExtensionGenerator& g) {
        const MulExtensionGate::Wires at = MulExtensionGate::wires(g.i);
        const Fp2 product = get_extension(g.row, at.multiplicand_0) * get_extension(g.row, at.multiplicand_1);
        set_extension(g.row, at.output, g.const_0 * product);
    }

    void operator()(const ReducingGenerator& g) {
        const Fp2 alpha = get_extension(g.row, ReducingExtensionGate::WIRE_ALPHA);
        Fp2 accumulator = get_extension(g.row, ReducingExtensionGate::WIRE_OLD_ACCUMULATOR);
        for (std::size_t i = 0; i < g.gate.num_coeffs; ++i) {
            accumulator = accumulator * alpha + get_extension(g.row, ReducingExtensionGate::wire_coeff(i));
            set_extension(g.row, g.gate.wire_accumulator(i), accumulator);
        }
    }

    void operator()(const LookupTableGenerator& g) {
        const auto entries = g.lut.entries();
        const std::size_t first_row = g.last_lut_row + div_ceil(entries.size(), g.num_slots) - 1;
        const std::size_t position = (first_row - g.row) * g.num_slots + g.slot_nb;
        const LookupTable::Entry entry = position < entries.size() ? entries[position] : LookupTable::Entry{};
        set(g.row, LookupTableGate::wire_input(g.slot_nb), Fp(entry.input));
        set(g.row, LookupTableGate::wire_output(g.slot_nb), Fp(entry.output));
    }

    void operator()(const LookupGenerator& g) {
        const auto entries = g.lut.entries();
        const std::uint64_t input = get(g.row, LookupGate::wire_input(g.slot_nb)).value();
        const auto matches = [&](const LookupTable::Entry& entry) { return entry.input == input; };
        const auto entry = input < entries.size() && matches(entries[input])
                               ? entries.begin() + static_cast<std::ptrdiff_t>(input)
                               : std::find_if(entries.begin(), entries.end(), matches);
        if (entry == entries.end()) panic("Incorrect input value provided");
        set(g.row, LookupGate::wire_output(g.slot_nb), Fp(entry->output));
    }

    void operator()(const PoseidonGenerator& g) {
        PoseidonState<Fp> state;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = get(g.row, PoseidonGate::wire_input(i));
        const Fp swap = get(g.row, PoseidonGate::WIRE_SWAP);
        const Fp exchange(swap == Fp(1) ? 1 : 0);
        for (std::size_t i = 0; i < PoseidonGate::SWAP_WIDTH; ++i) {
            const Fp difference = state[i + PoseidonGate::SWAP_WIDTH] - state[i];
            set(g.row, PoseidonGate::wire_delta(i), swap * difference);
            state[i] += exchange * difference;
            state[i + PoseidonGate::SWAP_WIDTH] -= exchange * difference;
        }
        poseidon_rounds(state, [&](std::size_t round, std::size_t i, Fp& value) {
            if (round != 0) set(g.row, PoseidonGate::wire_sbox_input(round, i), value);
        });
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) set(g.row, PoseidonGate::wire_output(i), state[i]);
    }

    void operator()(const PoseidonMdsGenerator& g) {
        PoseidonState<Fp2> state;
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) state[i] = get_extension(g.row, PoseidonMdsGate::wire_input(i));
        poseidon_mds_layer(state);
        for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) set_extension(g.row, PoseidonMdsGate::wire_output(i), state[i]);
    }

private:
    Fp get(std::size_t row, std::size_t column) const { return witness_.get_target(Target::wire(row, column)); }
    Fp2 get_extension(std::size_t row, std::size_t column) const {
        return witness_.get_extension(extension_target_from_wires(row, column));
    }
    void set(std::size_t row, std::size_t column, Fp value) { out_.emplace_back(Target::wire(row, column), value); }
    void set_extension(std::size_t row, std::size_t column, Fp2 value) {
        set(row, column, value.c0);
        set(row, column + 1, value.c1);
    }

    const PartitionWitness& witness_;
    Fp random_value_;
    GeneratedValues& out_;
};

}  // namespace

std::vector<WitnessGenerator> gate_generators(const Gate& gate, std::size_t row, std::span<const Fp> constants) {
    if (constants.size() < gate.shape().num_constants) panic("a row lacks constants of its gate");
    return std::visit(GateGenerators(row, constants), gate.kind());
}

std::vector<Target> watched_targets(const WitnessGenerator& generator) {
    return std::visit(Dependencies{}, generator);
}

void run_once(const WitnessGenerator& generator, const PartitionWitness& witness, Fp random_value,
              GeneratedValues& out) {
    std::visit(Run(witness, random_value, out), generator);
}

}  // namespace kov::proof
