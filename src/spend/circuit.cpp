#include "spend/circuit.h"

#include "proof/circuit/gadgets.h"
#include "spend/note_cap.h"
#include "spend/verifier_key.h"

namespace kov::spend {
namespace {

using crypto::NoteHashDomain;
using proof::BoolTarget;
using proof::Fp;
using proof::HashTarget;
using proof::Target;

constexpr std::size_t LIMB_BITS = 32;
constexpr std::uint64_t LIMB_BASE = std::uint64_t{1} << LIMB_BITS;
constexpr std::size_t RATE_BITS = 16;
constexpr std::size_t DIGIT_BITS = 4;
constexpr std::size_t CONSERVE_CARRY_BITS = 8;

/// The window that governs the note on the public day.
struct WindowLimbs {
    U64Limbs base;
    U64Limbs used;
};

/// Every statement here makes at most one call that places something, so that the order is the same on any compiler.
/// All sums stay far below p because their terms are range-checked first: equal in the field means equal as integers.
class SpendWiring {
public:
    explicit SpendWiring(const proof::CircuitConfig& config) : builder_(config) {}

    SpendCircuit build() && {
        add_public_inputs();
        add_spent_note();
        const WindowLimbs window = effective_window();
        const U64Limbs allowance = allowance_of(window.base);
        t_.pay = add_output();
        t_.change = add_output();
        builder_.connect(t_.change.owner, t_.note.owner);

        const U64Limbs change_used = require_within_cap(window.used, allowance);
        require_commitment(t_.pay, {t_.day_pi, t_.pay.value, t_.pay.value}, t_.pay_cm_pi);
        require_commitment(t_.change, {t_.day_pi, window.base, change_used}, t_.change_cm_pi);
        require_conservation();

        const HashTarget commitment = note_commitment_target(t_.note, t_.note_cap);
        require_membership(commitment);
        require_nullifier(commitment);
        require_ownership();
        return {t_, build_circuit_data(std::move(builder_))};
    }

private:
    void add_public_inputs() {
        t_.nullifier_pi = builder_.add_public_hash_input();
        t_.root_pi = builder_.add_public_hash_input();
        t_.pay_cm_pi = builder_.add_public_hash_input();
        t_.change_cm_pi = builder_.add_public_hash_input();
        t_.day_pi = builder_.add_public_input();
        t_.rate_pi = builder_.add_public_input();
        range_check(t_.day_pi, LIMB_BITS);
        range_check(t_.rate_pi, RATE_BITS);
    }

    /// Key, rho and owners need no range: they enter only hashes, which bind them as field elements.
    void add_spent_note() {
        t_.spend_key_limbs = builder_.add_virtual_targets<8>();
        t_.note.rho = builder_.add_virtual_targets<8>();
        t_.note.owner = builder_.add_virtual_targets<8>();
        t_.note.value = new_u64_limbs();
        t_.note_cap.day = new_ranged(LIMB_BITS);
        t_.note_cap.window_base = new_u64_limbs();
        t_.note_cap.window_used = new_u64_limbs();
    }

    WindowLimbs effective_window() {
        const CapLimbs& cap = t_.note_cap;
        const BoolTarget same_day = builder_is_equal(builder_, cap.day, t_.day_pi);
        // The sum of the halves is zero only when both are. The recombined value would also be zero for a base of p.
        const Target halves = add(cap.window_base.lo, cap.window_base.hi);
        const BoolTarget no_base = builder_is_equal(builder_, halves, zero_);
        const Target has_base = builder_.arithmetic(-Fp(1), one_, one_, no_base.target);
        const BoolTarget is_current{builder_.arithmetic(Fp(), same_day.target, has_base, same_day.target)};

        const U64Limbs base = select(is_current, cap.window_base, t_.note.value);
        const U64Limbs used = select(is_current, cap.window_used, {zero_, zero_});
        return {base, used};
    }

    U64Limbs allowance_of(const U64Limbs& base) {
        const BoolTarget is_full = builder_is_equal(builder_, t_.rate_pi, constant(RATE_FULL));
        const BoolTarget is_tenth = builder_is_equal(builder_, t_.rate_pi, constant(RATE_TENTH));
        const Target is_supported = add(is_full.target, is_tenth.target);
        builder_.connect(is_supported, one_);
        const U64Limbs tenth = divide_by_ten(base);
        return select(is_full, base, tenth);
    }

    U64Limbs divide_by_ten(const U64Limbs& dividend) {
        DivisionByTen& d = t_.tenth;
        d.quotient_limbs = new_u64_limbs();
        d.remainder = new_ranged(DIGIT_BITS);
        d.remainder_rest = new_ranged(DIGIT_BITS);
        const Target nine = add(d.remainder, d.remainder_rest);
        builder_.connect(nine, constant(9));
        d.split_low = new_ranged(LIMB_BITS);
        d.split_carry = new_ranged(DIGIT_BITS);

        const Target low = mul_add(10, d.quotient_limbs.lo, d.remainder);
        require_halves(low, d.split_low, d.split_carry);
        builder_.connect(d.split_low, dividend.lo);
        const Target high = mul_add(10, d.quotient_limbs.hi, d.split_carry);
        builder_.connect(high, dividend.hi);
        return d.quotient_limbs;
    }

    NoteLimbs add_output() {
        NoteLimbs output;
        output.value = new_u64_limbs();
        output.owner = builder_.add_virtual_targets<8>();
        output.rho = builder_.add_virtual_targets<8>();
        return output;
    }

    /// used + payment + slack = allowance, with no sum reaching 2^64. Returns used + payment.
    U64Limbs require_within_cap(const U64Limbs& used, const U64Limbs& allowance) {
        t_.sum_pay = new_u64_sum_limbs();
        t_.sum_used = new_u64_sum_limbs();
        t_.sum_cap = new_u64_sum_limbs();
        t_.sum_change_used = new_u64_sum_limbs();
        const U64Limbs pay = add_u64_limbs(t_.pay.value, {zero_, zero_}, t_.sum_pay);
        t_.slack_limbs = new_u64_limbs();
        const U64Limbs used_after = add_u64_limbs(used, pay, t_.sum_used);
        const U64Limbs capped = add_u64_limbs(used_after, t_.slack_limbs, t_.sum_cap);
        builder_.connect(capped.lo, allowance.lo);
        builder_.connect(capped.hi, allowance.hi);
        return add_u64_limbs(used, pay, t_.sum_change_used);
    }

    void require_commitment(const NoteLimbs& note, const CapLimbs& cap, const HashTarget& expected) {
        const HashTarget commitment = note_commitment_target(note, cap);
        builder_.connect(commitment, expected);
    }

    void require_conservation() {
        t_.conserve_lo = new_ranged(LIMB_BITS);
        t_.conserve_carry = new_ranged(CONSERVE_CARRY_BITS);
        add_u64_limbs(t_.pay.value, t_.change.value, {t_.conserve_lo, t_.note.value.hi, t_.conserve_carry});
        builder_.connect(t_.note.value.lo, t_.conserve_lo);
    }

    void require_membership(HashTarget node) {
        for (std::size_t level = 0; level < crypto::NOTE_TREE_DEPTH; ++level) {
            const Target bit = t_.path_bits[level] = builder_.add_virtual_target();
            const Target not_a_bit = builder_.arithmetic(-Fp(1), bit, bit, bit);
            builder_.connect(not_a_bit, zero_);
            const HashTarget sibling = t_.path_siblings[level] = builder_.add_virtual_targets<4>();

            const BoolTarget is_right{bit};
            std::vector<Target> children;
            children.reserve(2 * node.size());
            for (std::size_t i = 0; i < node.size(); ++i) children.push_back(select(is_right, sibling[i], node[i]));
            for (std::size_t i = 0; i < node.size(); ++i) children.push_back(select(is_right, node[i], sibling[i]));
            node = builder_hash_no_pad(builder_, children);
        }
        builder_.connect(node, t_.root_pi);
    }

    void require_nullifier(const HashTarget& commitment) {
        const HashTarget nullifier = hash(NoteHashDomain::Nullifier, {t_.spend_key_limbs, t_.note.rho, commitment});
        builder_.connect(nullifier, t_.nullifier_pi);
    }

    void require_ownership() {
        const HashTarget owner = hash(NoteHashDomain::SpendOwner, {t_.spend_key_limbs});
        for (const Target limb : t_.note.owner) range_check(limb, LIMB_BITS);
        for (std::size_t i = 0; i < owner.size(); ++i) {
            require_halves(owner[i], t_.note.owner[2 * i], t_.note.owner[2 * i + 1]);
        }
    }

    HashTarget note_commitment_target(const NoteLimbs& note, const CapLimbs& cap) {
        const std::array value{note.value.lo, note.value.hi};
        const std::array record{cap.day, cap.window_base.lo, cap.window_base.hi, cap.window_used.lo,
                                cap.window_used.hi};
        return hash(NoteHashDomain::Commitment, {value, note.owner, note.rho, record});
    }

    HashTarget hash(NoteHashDomain domain, std::initializer_list<std::span<const Target>> parts) {
        std::vector<Target> inputs{constant(std::to_underlying(domain))};
        for (const std::span<const Target> part : parts) inputs.insert(inputs.end(), part.begin(), part.end());
        return builder_hash_no_pad(builder_, inputs);
    }

    /// The high half of `sum` has 32 bits and nowhere to carry to, so a + b must be below 2^64.
    U64Limbs add_u64_limbs(const U64Limbs& a, const U64Limbs& b, const U64SumLimbs& sum) {
        const Target low = add(a.lo, b.lo);
        require_halves(low, sum.lo, sum.carry);
        const Target high = add(a.hi, b.hi);
        const Target high_with_carry = add(high, sum.carry);
        builder_.connect(high_with_carry, sum.hi);
        return {sum.lo, sum.hi};
    }

    void require_halves(Target whole, Target low, Target high) {
        const Target joined = mul_add(LIMB_BASE, high, low);
        builder_.connect(whole, joined);
    }

    Target select(BoolTarget condition, Target if_set, Target otherwise) {
        const Target masked = builder_.arithmetic(-Fp(1), condition.target, otherwise, otherwise);
        return builder_.arithmetic(-Fp(1), condition.target, if_set, masked);
    }

    U64Limbs select(BoolTarget condition, const U64Limbs& if_set, const U64Limbs& otherwise) {
        const Target lo = select(condition, if_set.lo, otherwise.lo);
        const Target hi = select(condition, if_set.hi, otherwise.hi);
        return {lo, hi};
    }

    U64SumLimbs new_u64_sum_limbs() {
        const U64Limbs sum = new_u64_limbs();
        const Target carry = new_ranged(1);
        return {sum.lo, sum.hi, carry};
    }

    U64Limbs new_u64_limbs() {
        const Target lo = new_ranged(LIMB_BITS);
        const Target hi = new_ranged(LIMB_BITS);
        return {lo, hi};
    }

    Target new_ranged(std::size_t bits) {
        const Target target = builder_.add_virtual_target();
        range_check(target, bits);
        return target;
    }

    void range_check(Target target, std::size_t bits) { builder_split_le_bits(builder_, target, bits); }
    Target constant(std::uint64_t value) { return builder_.constant_target(Fp(value)); }
    Target add(Target a, Target b) { return builder_.arithmetic(Fp(1), a, one_, b); }
    Target mul_add(std::uint64_t factor, Target a, Target b) {
        return builder_.arithmetic(Fp(1), constant(factor), a, b);
    }

    proof::CircuitBuilder builder_;
    Target zero_ = constant(0);
    Target one_ = constant(1);
    SpendTargets t_;
};

}  // namespace

SpendCircuit build_spend_circuit(const proof::CircuitConfig& config) {
    return SpendWiring(config).build();
}

const SpendCircuit& spend_circuit() {
    // Never destroyed: a thread may still be proving while the process ends.
    static const SpendCircuit* const circuit =
        std::make_unique<SpendCircuit>(build_spend_circuit(spend_circuit_config())).release();
    return *circuit;
}

}  // namespace kov::spend
