#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "proof/gates/arithmetic.h"
#include "proof/gates/basic.h"
#include "proof/gates/lookup.h"
#include "proof/gates/poseidon.h"
#include "proof/gates/reducing.h"

namespace kov::proof {

/// Names the field in the ids of the Poseidon gates and in the text forms of generators.
inline constexpr std::string_view FIELD_MARKER = "PhantomData<tavrel_field::goldilocks_field::GoldilocksField>";

/// A gate type: one kind of row, with its parameters. Two are the same type exactly when their ids are equal.
///
/// The set of kinds is closed, so that the constraints can be templates over the field.
class Gate {
public:
    using Kind = std::variant<NoopGate, ConstantGate, PublicInputGate, BaseSumGate, ArithmeticGate,
                              ArithmeticExtensionGate, MulExtensionGate, ReducingExtensionGate, LookupGate,
                              LookupTableGate, PoseidonGate, PoseidonMdsGate>;

    explicit Gate(Kind kind);

    const Kind& kind() const { return kind_; }
    const GateShape& shape() const { return shape_; }

    /// The ids order the gate types of a circuit, and so are part of its digest.
    const std::string& id() const { return id_; }

    /// Appends the parameters. A lookup gate names its table by its position in `luts`.
    void serialize(Bytes& out, std::span<const LookupTable> luts) const;

    /// Pushes `shape().num_constraints` values, all zero on a valid row.
    template <class F>
    void eval_unfiltered(const GateEvalVars<F>& vars, ConstraintSink<F>& sink) const {
        // Not std::visit, whose exception class a kernel would compile for its own instruction set.
        const auto eval = [&](const auto* gate) {
            if (gate != nullptr) gate->eval_unfiltered(vars, sink);
        };
        [&]<class... Kinds>(const std::variant<Kinds...>& kind) { (eval(std::get_if<Kinds>(&kind)), ...); }(kind_);
    }

    bool operator==(const Gate& other) const { return id_ == other.id_; }

private:
    Kind kind_;
    GateShape shape_;
    std::string id_;
};

/// The order of a circuit's gate types: by degree, then by id.
bool gate_sort_is_less(const Gate& a, const Gate& b);

}  // namespace kov::proof
