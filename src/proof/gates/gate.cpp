#include "proof/gates/gate.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <tuple>

namespace kov::proof {
namespace {

/// The id and the stored parameters of a gate type.
struct Description {
    std::string id;
    std::vector<std::uint64_t> parameters = {};
    const LookupTable* lut = nullptr;
};

Description with_count(std::string_view name, std::string_view field, std::size_t count, std::string_view tail = "") {
    return {fmt::format("{} {{ {}: {} }}{}", name, field, count, tail), {count}};
}

Description with_width(std::string_view name) {
    return {fmt::format("{}({})<WIDTH={}>", name, FIELD_MARKER, SPONGE_WIDTH)};
}

struct Describe {
    Description operator()(const NoopGate&) const { return {"NoopGate"}; }
    Description operator()(const PublicInputGate&) const { return {"PublicInputGate"}; }
    Description operator()(const PoseidonGate&) const { return with_width("PoseidonGate"); }
    Description operator()(const PoseidonMdsGate&) const { return with_width("PoseidonMdsGate"); }
    Description operator()(const ConstantGate& gate) const {
        return with_count("ConstantGate", "num_consts", gate.num_consts);
    }
    Description operator()(const BaseSumGate& gate) const {
        return with_count("BaseSumGate", "num_limbs", gate.num_limbs, " + Base: 2");
    }
    Description operator()(const ArithmeticGate& gate) const {
        return with_count("ArithmeticGate", "num_ops", gate.num_ops);
    }
    Description operator()(const ArithmeticExtensionGate& gate) const {
        return with_count("ArithmeticExtensionGate", "num_ops", gate.num_ops);
    }
    Description operator()(const MulExtensionGate& gate) const {
        return with_count("MulExtensionGate", "num_ops", gate.num_ops);
    }
    Description operator()(const ReducingExtensionGate& gate) const {
        return with_count("ReducingExtensionGate", "num_coeffs", gate.num_coeffs);
    }
    Description operator()(const LookupGate& gate) const {
        return {fmt::format("LookupGate {{num_slots: {}, lut_hash: [{}]}}", gate.num_slots,
                            fmt::join(gate.lut.lut_hash(), ", ")),
                {gate.num_slots},
                &gate.lut};
    }
    Description operator()(const LookupTableGate& gate) const {
        return {fmt::format("LookupTableGate {{num_slots: {}, lut_hash: [{}], last_lut_row: {}}}", gate.num_slots,
                            fmt::join(gate.lut.lut_hash(), ", "), gate.last_lut_row),
                {gate.num_slots, gate.last_lut_row},
                &gate.lut};
    }
};

}  // namespace

Gate::Gate(Kind kind)
    : kind_(std::move(kind)),
      shape_(std::visit([](const auto& gate) { return gate.shape(); }, kind_)),
      id_(std::visit(Describe{}, kind_).id) {}

void Gate::serialize(Bytes& out, std::span<const LookupTable> luts) const {
    const Description description = std::visit(Describe{}, kind_);
    for (const std::uint64_t parameter : description.parameters) append(out, le_bytes(parameter));
    if (description.lut == nullptr) return;
    append(out, le_bytes<std::uint64_t>(description.lut->index_in(luts)));
    append(out, description.lut->lut_hash());
}

bool gate_sort_is_less(const Gate& a, const Gate& b) {
    return std::tie(a.shape().degree, a.id()) < std::tie(b.shape().degree, b.id());
}

}  // namespace kov::proof
