// The id, the text form and the stored form of a generator, all three from one list of its fields.

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "proof/circuit/generators.h"

namespace kov::proof {
namespace {

class Record {
public:
    explicit Record(std::string name, std::string id = "") : name_(std::move(name)), id_(std::move(id)) {}

    Record& field(std::string_view name, std::uint64_t number) {
        append(stored_, le_bytes(number));
        return shown(name, std::to_string(number));
    }
    Record& field(std::string_view name, Fp element) { return field(name, element.value()); }
    Record& field(std::string_view name, Target target) {
        store(target);
        return shown(name, target_text(target));
    }
    Record& field(std::string_view name, BoolTarget flag) {
        store(flag.target);
        return shown(name, fmt::format("BoolTarget {{ target: {}, _private: () }}", target_text(flag.target)));
    }
    Record& field(std::string_view name, const std::vector<std::size_t>& rows) {
        append(stored_, le_bytes<std::uint64_t>(rows.size()));
        for (const std::uint64_t row : rows) append(stored_, le_bytes(row));
        return shown(name, fmt::format("[{}]", fmt::join(rows, ", ")));
    }
    Record& field(std::string_view name, const ReducingExtensionGate& gate) {
        append(stored_, le_bytes<std::uint64_t>(gate.num_coeffs));
        return shown(name, Gate(gate).id());
    }

    /// A table is stored after all other fields, wherever it is shown.
    Record& field(std::string_view name, const LookupTable& lut) {
        lut_ = &lut;
        std::vector<std::string> pairs;
        for (const auto& entry : lut.entries()) pairs.push_back(fmt::format("({}, {})", entry.input, entry.output));
        return shown(name, fmt::format("[{}]", fmt::join(pairs, ", ")));
    }

    /// A field that only the text form has.
    Record& shown(std::string_view name, std::string_view text) {
        fields_.push_back(fmt::format("{}: {}", name, text));
        return *this;
    }

    std::string id() const { return id_.empty() ? name_ : id_; }
    std::string text() const { return fmt::format("{} {{ {} }}", name_, fmt::join(fields_, ", ")); }
    void serialize(Bytes& out, std::span<const LookupTable> luts) const {
        append(out, stored_);
        if (lut_ != nullptr) append(out, le_bytes<std::uint64_t>(lut_->index_in(luts)));
    }

private:
    void store(Target target) {
        stored_.push_back(target.is_wire() ? 1 : 0);
        append(stored_, le_bytes<std::uint64_t>(target.is_wire() ? target.row() : target.index()));
        if (target.is_wire()) append(stored_, le_bytes<std::uint64_t>(target.column()));
    }

    std::string name_;
    std::string id_;
    std::vector<std::string> fields_;
    Bytes stored_;
    const LookupTable* lut_ = nullptr;
};

struct Describe {
    template <class Generator>
    static Record arithmetic(const char* name, const Generator& g) {
        return Record(name).field("row", g.row).field("const_0", g.const_0).field("const_1", g.const_1).field("i", g.i);
    }

    Record operator()(const ConstantGenerator& g) const {
        return Record("ConstantGenerator")
            .field("row", g.row)
            .field("constant_index", g.constant_index)
            .field("wire_index", g.wire_index)
            .field("constant", g.constant);
    }
    Record operator()(const CopyGenerator& g) const {
        return Record("CopyGenerator").field("src", g.src).field("dst", g.dst);
    }
    Record operator()(const RandomValueGenerator& g) const {
        return Record("RandomValueGenerator").field("target", g.target);
    }
    Record operator()(const EqualityGenerator& g) const {
        return Record("EqualityGenerator").field("x", g.x).field("y", g.y).field("equal", g.equal).field("inv", g.inv);
    }
    Record operator()(const WireSplitGenerator& g) const {
        return Record("WireSplitGenerator")
            .field("integer", g.integer)
            .field("gates", g.gates)
            .field("num_limbs", g.num_limbs);
    }
    Record operator()(const ArithmeticBaseGenerator& g) const { return arithmetic("ArithmeticBaseGenerator", g); }
    Record operator()(const ArithmeticExtensionGenerator& g) const {
        return arithmetic("ArithmeticExtensionGenerator", g);
    }
    Record operator()(const MulExtensionGenerator& g) const {
        return Record("MulExtensionGenerator").field("row", g.row).field("const_0", g.const_0).field("i", g.i);
    }
    Record operator()(const ReducingGenerator& g) const {
        return Record("ReducingGenerator", "ReducingExtensionGenerator").field("row", g.row).field("gate", g.gate);
    }
    Record operator()(const BaseSplitGenerator& g) const {
        return Record("BaseSplitGenerator", "BaseSplitGenerator + Base: 2")
            .field("row", g.row)
            .field("num_limbs", g.num_limbs);
    }
    Record operator()(const LookupTableGenerator& g) const {
        return Record("LookupTableGenerator")
            .field("row", g.row)
            .field("lut", g.lut)
            .field("slot_nb", g.slot_nb)
            .field("num_slots", g.num_slots)
            .field("last_lut_row", g.last_lut_row);
    }
    Record operator()(const LookupGenerator& g) const {
        return Record("LookupGenerator").field("row", g.row).field("lut", g.lut).field("slot_nb", g.slot_nb);
    }
    Record operator()(const PoseidonGenerator& g) const {
        return Record("PoseidonGenerator").field("row", g.row).shown("_phantom", FIELD_MARKER);
    }
    Record operator()(const PoseidonMdsGenerator& g) const {
        return Record("PoseidonMdsGenerator").field("row", g.row);
    }
};

}  // namespace

std::string generator_id(const WitnessGenerator& generator) {
    return std::visit(Describe{}, generator).id();
}

std::string generator_text(const WitnessGenerator& generator) {
    return fmt::format("SimpleGeneratorAdapter {{ _phantom: {}, inner: {} }}", FIELD_MARKER,
                       std::visit(Describe{}, generator).text());
}

void serialize_generator(const WitnessGenerator& generator, Bytes& out, std::span<const LookupTable> luts) {
    std::visit(Describe{}, generator).serialize(out, luts);
}

}  // namespace kov::proof
