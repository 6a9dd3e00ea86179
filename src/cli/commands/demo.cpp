#include "base/filled.h"
#include "cli/commands/commands.h"
#include "cli/output.h"
#include "crypto/xmss.h"
#include "spend/prove.h"
#include "spend/sample.h"
#include "spend/verify.h"
#include "wallet/note.h"

namespace kov::cli {
namespace {

constexpr std::uint64_t NOTE_VALUE = 500'000;
constexpr std::uint8_t SPENT_RHO_BYTE = 0x09;

Result<void> seal_a_note(const wallet::WalletKeyMaterial& receiver) {
    const auto note = KOV_TRY(wallet::create_note_to_self(receiver, {NOTE_VALUE}, bytes_of("hi")));
    if (!crypto::has_ko3_magic(note.output.enc.ciphertext)) return fail("demo note is not three-lock");
    return {};
}

/// Returns the commitment of the note that it spent.
Result<types::NoteCommitment> prove_a_spend(const wallet::WalletKeyMaterial& spender, const types::OwnerTag& receiver) {
    const auto rho = filled_with<types::Rho>(SPENT_RHO_BYTE);
    const auto sample = KOV_TRY(spend::sample_spend(spender.spend_sk, rho, receiver));
    const auto proof = KOV_TRY(spend::prove_spend(sample.statement));
    KOV_TRY(spend::verify_spend_proof(proof, sample.expected));
    return wallet::NotePlaintext{sample.statement.note_value, rho, spender.spend_owner}.commitment();
}

Result<void> sign_and_verify(ByteView message) {
    crypto::XmssKey key = crypto::new_random_xmss_key();
    const auto signature = crypto::xmss_sign(key, message);
    if (!signature) return fail("{}", crypto::xmss_error_message(signature.error()));
    const auto verdict = crypto::xmss_verify(crypto::xmss_public_root(key), message, *signature);
    if (!verdict) return fail("{}", crypto::xmss_error_message(verdict.error()));
    return {};
}

Result<void> demo(const Invocation&) {
    const auto spender = wallet::throwaway_wallet_keys();
    const auto receiver = wallet::throwaway_wallet_keys();
    KOV_TRY(seal_a_note(receiver));
    const types::NoteCommitment spent = KOV_TRY(prove_a_spend(spender, receiver.spend_owner));
    KOV_TRY(sign_and_verify(spent));
    print_line("demo ok (KOS3 spend, KO3 notes, XMSS).");
    return {};
}

}  // namespace

Command demo_command() {
    return {.name = "demo",
            .about = "Seal a note, prove a spend and sign once with throw-away keys. This is not a payment",
            .run = demo};
}

}  // namespace kov::cli
