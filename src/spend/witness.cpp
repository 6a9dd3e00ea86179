#include "spend/witness.h"

#include "spend/hash_words.h"

namespace kov::spend {
namespace {

using proof::Fp;

constexpr std::uint64_t low_half(std::uint64_t value) {
    return value & 0xffffffff;
}

constexpr std::uint64_t high_half(std::uint64_t value) {
    return value >> 32;
}

class WitnessWriter {
public:
    WitnessWriter(const SpendTargets& targets, const SpendStatement& statement) : t_(targets), s_(statement) {}

    Result<proof::PartialWitness> write() && {
        KOV_TRY(set_public_inputs());
        KOV_TRY(set_path());
        set_u32_limb_targets(t_.spend_key_limbs, s_.spend_key);
        set_note(t_.note, s_.note_value, s_.note_owner, s_.note_rho);
        set(t_.note_cap.day, s_.note_day);
        set(t_.note_cap.window_base, s_.window_base);
        set(t_.note_cap.window_used, s_.window_used);
        set_outputs();
        set_cap_sums();
        set_division_by_ten(s_.window().base);
        return std::move(witness_);
    }

private:
    Result<void> set_public_inputs() {
        const SpendPublicInputs inputs = KOV_TRY(spend_public_inputs(s_));
        KOV_TRY(set_hash(t_.nullifier_pi, inputs.nullifier.bytes));
        KOV_TRY(set_hash(t_.root_pi, inputs.anchor.bytes));
        KOV_TRY(set_hash(t_.pay_cm_pi, inputs.pay_commitment.bytes));
        KOV_TRY(set_hash(t_.change_cm_pi, inputs.change_commitment.bytes));
        set(t_.day_pi, inputs.day);
        set(t_.rate_pi, inputs.rate);
        return {};
    }

    Result<void> set_path() {
        for (std::size_t level = 0; level < crypto::NOTE_TREE_DEPTH; ++level) {
            set(t_.path_bits[level], (s_.position >> level) & 1);
            KOV_TRY(set_hash(t_.path_siblings[level], s_.auth_path[level]));
        }
        return {};
    }

    void set_outputs() {
        set_note(t_.pay, s_.pay_value, s_.pay_owner, s_.pay_rho);
        set_note(t_.change, s_.change_value, s_.change_owner, s_.change_rho);
        const std::uint64_t low_sum = low_half(s_.pay_value) + low_half(s_.change_value);
        set(t_.conserve_lo, low_half(low_sum));
        set(t_.conserve_carry, high_half(low_sum));
    }

    void set_cap_sums() {
        const CapWindow window = s_.window();
        const CapWindow after{window.base, change_cap(window, s_.pay_value, s_.spend_day).window_used};
        const std::uint64_t slack = after.remaining(s_.rate);
        set(t_.slack_limbs, slack);
        set_u64_sum_limbs(t_.sum_pay, s_.pay_value, 0);
        set_u64_sum_limbs(t_.sum_used, window.used, s_.pay_value);
        set_u64_sum_limbs(t_.sum_cap, after.used, slack);
        set_u64_sum_limbs(t_.sum_change_used, window.used, s_.pay_value);
    }

    void set_division_by_ten(std::uint64_t dividend) {
        set(t_.tenth.quotient_limbs, dividend / 10);
        set(t_.tenth.remainder, dividend % 10);
        set(t_.tenth.remainder_rest, 9 - dividend % 10);
        set(t_.tenth.split_low, low_half(dividend));
        set(t_.tenth.split_carry, high_half(dividend) % 10);
    }

    void set_note(const NoteLimbs& note, std::uint64_t value, ByteView owner, ByteView rho) {
        set(note.value, value);
        set_u32_limb_targets(note.owner, owner);
        set_u32_limb_targets(note.rho, rho);
    }

    void set_u32_limb_targets(const Bytes32Limbs& limbs, ByteView bytes) {
        for (std::size_t i = 0; i < limbs.size(); ++i) {
            set(limbs[i], load_le<std::uint32_t>(bytes.subspan(i * sizeof(std::uint32_t))));
        }
    }

    void set_u64_sum_limbs(const U64SumLimbs& sum, std::uint64_t a, std::uint64_t b) {
        set(U64Limbs{sum.lo, sum.hi}, a + b);
        set(sum.carry, high_half(low_half(a) + low_half(b)));
    }

    Result<void> set_hash(const proof::HashTarget& target, const Bytes32& hash) {
        witness_.set_hash_target(target, KOV_TRY(hash32_to_field_elements(hash)));
        return {};
    }

    void set(const U64Limbs& limbs, std::uint64_t value) {
        set(limbs.lo, low_half(value));
        set(limbs.hi, high_half(value));
    }

    void set(proof::Target target, std::uint64_t value) { witness_.set_target(target, Fp(value)); }

    const SpendTargets& t_;
    const SpendStatement& s_;
    proof::PartialWitness witness_;
};

}  // namespace

Result<proof::PartialWitness> spend_witness(const SpendTargets& targets, const SpendStatement& statement) {
    return WitnessWriter(targets, statement).write();
}

}  // namespace kov::spend
