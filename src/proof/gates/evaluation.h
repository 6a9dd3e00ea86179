#pragma once

// What every gate's constraints are written against. A gate states them once, as a template over the field F: `Fp` for
// a row of the trace, `Fp2` for the verifier's opening point, and a kernel's `PackedField` for the prover.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/panic.h"
#include "proof/field/extension.h"

namespace kov::proof {

/// The sizes of one row of a gate type.
struct GateShape {
    std::size_t num_wires = 0;
    std::size_t num_constants = 0;
    /// The highest degree among its constraints.
    std::size_t degree = 0;
    std::size_t num_constraints = 0;
    /// How many independent operations fit into the row.
    std::size_t num_ops = 0;
};

/// One row, or the columns' values at one point. The caller supplies at least the wires and constants of the gate's
/// shape; the constants are the gate's own, without the selectors.
template <class F>
struct GateEvalVars {
    std::span<const F> local_constants;
    std::span<const F> local_wires;
    std::array<Fp, 4> public_inputs_hash;
};

/// Collects constraint values in the caller's buffer.
template <class F>
class ConstraintSink {
public:
    explicit ConstraintSink(std::span<F> buffer) : buffer_(buffer) {}

    KOV_FIELD_INLINE void push(const F& value) {
        if (size_ == buffer_.size()) panic("gate produced too many constraints");
        buffer_[size_++] = value;
    }

    std::span<const F> values() const { return buffer_.first(size_); }

private:
    std::span<F> buffer_;
    std::size_t size_ = 0;
};

/// The sum of values[i] * weights[i].
template <class F>
F weighted_sum(std::span<const F> values, const Fp* weights) {
    ProductSum<F> sum;
    for (const F& value : values) sum.add(value, *weights++);
    return sum.value();
}

/// An extension value that spans two wires: x0 + x1 * Y with Y^2 = 7. At the opening point each wire is itself an
/// extension element, so this cannot be `Fp2`.
template <class F>
struct ExtensionAlgebraElement {
    F x0;
    F x1;

    static ExtensionAlgebraElement from_wires(std::span<const F> wires, std::size_t first) {
        return {wires[first], wires[first + 1]};
    }
    ExtensionAlgebraElement operator+(const ExtensionAlgebraElement& y) const { return {x0 + y.x0, x1 + y.x1}; }
    ExtensionAlgebraElement operator-(const ExtensionAlgebraElement& y) const { return {x0 - y.x0, x1 - y.x1}; }
    friend ExtensionAlgebraElement ext_algebra_mul(const ExtensionAlgebraElement& x, const ExtensionAlgebraElement& y) {
        return {x.x0 * y.x0 + x.x1 * y.x1 * Fp2::W, x.x0 * y.x1 + x.x1 * y.x0};
    }
    ExtensionAlgebraElement scaled(const F& scalar) const { return {x0 * scalar, x1 * scalar}; }

    /// Both components must vanish: two constraints.
    void push_to(ConstraintSink<F>& sink) const {
        sink.push(x0);
        sink.push(x1);
    }
};

/// The gate indices from `start` up to, not including, `end`, which share one selector column.
struct SelectorGroup {
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const SelectorGroup&) const = default;
};

/// What a selector column holds on the rows of other groups.
inline constexpr std::uint64_t UNUSED_SELECTOR = 0xffffffff;

/// Zero on the rows of every other gate type, and not zero on the gate's own. `selector` is the value of the group's
/// column; `many_selectors` says whether the circuit has other groups.
template <class F>
F compute_gate_filter(std::size_t gate_index, SelectorGroup group, const F& selector, bool many_selectors) {
    F filter = many_selectors ? F(Fp(UNUSED_SELECTOR)) - selector : F(Fp(1));
    for (std::size_t other = group.start; other < group.end; ++other) {
        if (other != gate_index) filter *= F(Fp(other)) - selector;
    }
    return filter;
}

}  // namespace kov::proof
