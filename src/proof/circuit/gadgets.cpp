#include "proof/circuit/gadgets.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace kov::proof {

BoolTarget builder_is_equal(CircuitBuilder& builder, Target x, Target y) {
    const Fp minus_one = -Fp(1);
    const Target zero = builder.constant_target(Fp());
    const Target equal = builder.add_virtual_target();
    const Target one = builder.constant_target(Fp(1));
    const Target not_equal = builder.arithmetic(minus_one, one, one, equal);
    const Target inv = builder.add_virtual_target();
    builder.add_generator(EqualityGenerator{x, y, {equal}, inv});

    // A difference forces `equal` to 0 by the first product, and no difference forces it to 1 by the second.
    const Target diff = builder.arithmetic(minus_one, x, one, y);
    const Target equal_check = builder.arithmetic(Fp(), equal, diff, equal);
    const Target diff_inv = builder.arithmetic(Fp(), diff, inv, diff);
    const Target not_equal_check = builder.arithmetic(minus_one, diff_inv, one, not_equal);
    builder.connect(equal_check, zero);
    builder.connect(not_equal_check, zero);
    return {equal};
}

std::vector<BoolTarget> builder_split_le_bits(CircuitBuilder& builder, Target x, std::size_t num_bits) {
    if (builder.config().num_routed_wires < 2) panic("attempt to divide by zero");
    const std::size_t num_limbs = std::min(builder.config().num_routed_wires - 1, BaseSumGate::MAX_LIMBS);
    const Gate gate(BaseSumGate{num_limbs});
    std::vector<std::size_t> rows(div_ceil(num_bits, num_limbs));
    for (std::size_t& row : rows) row = builder.add_gate(gate);

    const Target zero = builder.constant_target(Fp());
    std::vector<BoolTarget> bits;
    for (std::size_t i = 0; i < rows.size() * num_limbs; ++i) {
        const Target limb = Target::wire(rows[i / num_limbs], BaseSumGate::wire_limb(i % num_limbs));
        if (i < num_bits) {
            bits.push_back({limb});
        } else {
            builder.connect(limb, zero);
        }
    }

    Target sum = zero;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const Target row_weight = builder.constant_target(Fp(std::uint64_t{1} << num_limbs));
        sum = builder.arithmetic(Fp(1), row_weight, sum, Target::wire(*row, BaseSumGate::WIRE_SUM));
    }
    builder.connect(sum, x);
    builder.add_generator(WireSplitGenerator{x, std::move(rows), num_limbs});
    return bits;
}

PoseidonState<Target> builder_permute(CircuitBuilder& builder, const PoseidonState<Target>& state) {
    const Target no_swap = builder.constant_target(Fp());
    const std::size_t row = builder.add_gate(Gate(PoseidonGate{}));
    builder.connect(no_swap, Target::wire(row, PoseidonGate::WIRE_SWAP));
    PoseidonState<Target> outputs;
    for (std::size_t i = 0; i < SPONGE_WIDTH; ++i) {
        builder.connect(state[i], Target::wire(row, PoseidonGate::wire_input(i)));
        outputs[i] = Target::wire(row, PoseidonGate::wire_output(i));
    }
    return outputs;
}

HashTarget builder_hash_no_pad(CircuitBuilder& builder, std::span<const Target> inputs) {
    PoseidonState<Target> state;
    state.fill(builder.constant_target(Fp()));
    while (!inputs.empty()) {
        const std::size_t length = std::min(inputs.size(), SPONGE_RATE);
        std::copy_n(inputs.begin(), length, state.begin());
        state = builder_permute(builder, state);
        inputs = inputs.subspan(length);
    }
    return {state[0], state[1], state[2], state[3]};
}

}  // namespace kov::proof
