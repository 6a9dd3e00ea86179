#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "base/secret.h"
#include "crypto/note_commitment.h"
#include "spend/note_cap.h"

namespace kov::spend {

/// Everything that the prover knows about one spend: a note goes in, the payment and the change come out.
struct SpendStatement {
    /// The note's 32 siblings in the note tree, the leaf's own first.
    std::vector<Bytes32> auth_path;
    Secret<32> spend_key;
    Bytes32 note_rho{};
    std::uint64_t note_value = 0;
    Bytes32 note_owner{};
    std::uint64_t position = 0;
    std::uint64_t pay_value = 0;
    std::uint64_t change_value = 0;
    Bytes32 pay_owner{};
    /// Must be `note_owner`.
    Bytes32 change_owner{};
    Bytes32 pay_rho{};
    Bytes32 change_rho{};
    /// These two and `note_day` are the spent note's cap record.
    std::uint64_t window_base = 0;
    std::uint64_t window_used = 0;
    /// `RATE_TENTH` or `RATE_FULL`.
    std::uint64_t rate = 0;
    std::uint32_t note_day = 0;
    /// The day index of the block that will carry the spend.
    std::uint32_t spend_day = 0;

    NoteCap note_cap() const { return {note_day, window_base, window_used}; }
    CapWindow window() const { return effective_window(note_value, note_cap(), spend_day); }
};

/// All that a spend shows in public, and what its proof is checked against.
struct SpendPublicInputs {
    crypto::Nullifier nullifier;
    crypto::NoteRoot anchor;
    /// Output 0 and output 1.
    crypto::NoteCommitment pay_commitment;
    crypto::NoteCommitment change_commitment;
    std::uint32_t day = 0;
    std::uint64_t rate = 0;

    bool operator==(const SpendPublicInputs&) const = default;
};

/// The rules of a spend that need no proof, in order: the path's length, the position, conservation, ownership, the
/// change's owner, the rate, the cap. A statement that passes can be proved.
Result<void> check_spend_statement(const SpendStatement& statement);

/// What a proof of the statement will show. Fails for a path that is not 32 hashes of field elements.
Result<SpendPublicInputs> spend_public_inputs(const SpendStatement& statement);

}  // namespace kov::spend
