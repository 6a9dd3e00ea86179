#include "spend/statement.h"

#include "base/arithmetic.h"
#include "crypto/merkle.h"
#include "spend/hash_words.h"

namespace kov::spend {
namespace {

Result<void> check_path_length(const SpendStatement& s) {
    if (s.auth_path.size() != crypto::NOTE_TREE_DEPTH) return fail("spend path is not the note tree");
    return {};
}

Result<void> check_cap(const SpendStatement& s) {
    auto verdict = check_note_cap(s.note_value, s.note_cap(), s.rate, s.spend_day, s.pay_value);
    // A window can be overdrawn when the rate falls during a day. The circuit then refuses even a payment of nothing.
    if (verdict && s.window().used > s.window().allowance(s.rate)) {
        verdict = std::unexpected(SpendCapError{SpendCapError::Kind::OverCap});
    }
    if (!verdict) return fail("spend exceeds the note cap: {}", verdict.error().debug_text());
    return {};
}

crypto::NoteCommitment commitment_of(std::uint64_t value, const Bytes32& owner, const Bytes32& rho, NoteCap cap) {
    return crypto::note_commitment_hash(value, owner, rho, cap.day, cap.window_base, cap.window_used);
}

Result<crypto::NoteRoot> root_of_path(const crypto::NoteCommitment& leaf, const SpendStatement& s) {
    proof::FieldHash node = KOV_TRY(hash32_to_field_elements(leaf.bytes));
    for (std::size_t level = 0; level < s.auth_path.size(); ++level) {
        proof::FieldHash sibling = KOV_TRY(hash32_to_field_elements(s.auth_path[level]));
        // The position is what the proof hides, so its bits exchange the two by arithmetic and steer no branch.
        const proof::Fp is_right((s.position >> level) & 1);
        for (std::size_t i = 0; i < node.size(); ++i) {
            const proof::Fp shift = is_right * (sibling[i] - node[i]);
            node[i] += shift;
            sibling[i] -= shift;
        }
        node = proof::poseidon_two_to_one(node, sibling);
    }
    return crypto::NoteRoot{proof::field_hash_to_bytes(node)};
}

}  // namespace

Result<void> check_spend_statement(const SpendStatement& s) {
    KOV_TRY(check_path_length(s));
    if (s.position >> crypto::NOTE_TREE_DEPTH != 0) return fail("spend position is outside the tree");
    if (checked_add(s.pay_value, s.change_value) != s.note_value) return fail("spend does not conserve the note");
    if (crypto::spend_owner_hash(s.spend_key) != s.note_owner) return fail("this key does not own the note");
    if (s.change_owner != s.note_owner) return fail("change must return to the spender");
    if (!is_supported_rate(s.rate)) return fail("envelope is not a supported rate");
    return check_cap(s);
}

Result<SpendPublicInputs> spend_public_inputs(const SpendStatement& s) {
    KOV_TRY(check_path_length(s));
    const crypto::NoteCommitment spent = commitment_of(s.note_value, s.note_owner, s.note_rho, s.note_cap());
    const crypto::NoteRoot anchor = KOV_TRY(root_of_path(spent, s));
    return SpendPublicInputs{
        .nullifier = crypto::nullifier_hash(s.spend_key, s.note_rho, spent),
        .anchor = anchor,
        .pay_commitment = commitment_of(s.pay_value, s.pay_owner, s.pay_rho, payment_cap(s.pay_value, s.spend_day)),
        .change_commitment = commitment_of(s.change_value, s.change_owner, s.change_rho,
                                           change_cap(s.window(), s.pay_value, s.spend_day)),
        .day = s.spend_day,
        .rate = s.rate};
}

}  // namespace kov::spend
