#include "wallet/spend_tx.h"

#include <array>

#include "node/consensus/verified.h"
#include "platform/random.h"
#include "spend/prove.h"
#include "wallet/note.h"

namespace kov::wallet {
namespace {

constexpr std::string_view CHANGE_MEMO = "change";

types::Digest seal_spend(const types::OwnerTag& owner, const WalletNote& note, const CreatedNote& payment,
                         const CreatedNote& change) {
    const types::NoteOpening spent{note.value,          owner, note.rho, note.cap.day, note.cap.window_base,
                                   note.cap.window_used};
    const std::array values{payment.plain.value, change.plain.value};
    const std::array owners{payment.plain.owner, change.plain.owner};
    const std::array commitments{payment.output.cm, change.output.cm};
    const types::SpendSealSecrets secrets{
        .blinding = platform::random_array<32>(),
        .words = {0, payment.plain.value, 0},
        .spent = {&spent, 1},
        .output_values = values,
        .output_owners = owners,
    };
    return types::spend_seal_hash(secrets, {&note.nullifier, 1}, commitments);
}

spend::SpendStatement state_spend(const WalletKeyMaterial& material, const WalletNote& note, crypto::AuthPath path,
                                  const NotePlaintext& payment, const NotePlaintext& change,
                                  const node::NextBlock& next) {
    return {
        .auth_path = std::move(path.siblings),
        .spend_key = material.spend_sk,
        .note_rho = note.rho,
        .note_value = note.value,
        .note_owner = material.spend_owner,
        .position = path.position,
        .pay_value = payment.value,
        .change_value = change.value,
        .pay_owner = payment.owner,
        .change_owner = change.owner,
        .pay_rho = payment.rho,
        .change_rho = change.rho,
        .window_base = note.cap.window_base,
        .window_used = note.cap.window_used,
        .rate = node::envelope_rate(next.mode),
        .note_day = note.cap.day,
        .spend_day = next.day_index,
    };
}

}  // namespace

Result<types::Tx> build_spend_tx(const WalletKeyMaterial& material, const WalletNote& note, std::uint64_t amount,
                                 const Payee& payee, const crypto::NoteTree& tree, const node::NextBlock& next) {
    if (amount > note.value) return fail("value too large for selected note {}", note.value);
    if (amount == note.value) return fail("a little has to stay in the note");
    crypto::AuthPath path = KOV_TRY(tree.auth_path(tree.position_of(note.cm).value_or(tree.size())));

    const spend::CapWindow window = spend::effective_window(note.value, note.cap, next.day_index);
    const NoteTerms payment_terms{amount, spend::payment_cap(amount, next.day_index)};
    const NoteTerms change_terms{note.value - amount, spend::change_cap(window, amount, next.day_index)};
    const CreatedNote payment = KOV_TRY(create_note_to_address(payee.address, payment_terms, payee.memo));
    const CreatedNote change = KOV_TRY(create_note_to_self(material, change_terms, bytes_of(CHANGE_MEMO)));

    const auto statement = state_spend(material, note, std::move(path), payment.plain, change.plain, next);
    spend::SpendProof proof = KOV_TRY(spend::prove_spend(statement));
    return types::Tx{
        .mode = next.mode,
        .day_index = next.day_index,
        .inputs = {{note.nullifier}},
        .outputs = {payment.output, change.output},
        .anchor = next.note_root,
        .zk_proof = std::move(proof),
        .seal = seal_spend(material.spend_owner, note, payment, change),
    };
}

}  // namespace kov::wallet
