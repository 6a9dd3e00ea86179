#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/result.h"
#include "base/secret.h"
#include "crypto/note_cipher.h"
#include "spend/note_cap.h"
#include "types/tx.h"
#include "wallet/keys.h"

/// Notes, which hold all value: making one for a receiver, and recognising one's own among the chain's outputs.
namespace kov::wallet {

inline constexpr std::size_t NOTE_MEMO_MAX = 288;

/// Every plaintext is padded to this length, so that an output does not show whether it has a memo.
inline constexpr std::size_t NOTE_PLAINTEXT_LEN = 386;

struct NoteTerms {
    std::uint64_t value = 0;
    spend::NoteCap cap{};
};

struct NotePlaintext {
    std::uint64_t value = 0;
    types::Rho rho{};
    types::OwnerTag owner{};
    spend::NoteCap cap{};
    Bytes memo{};

    /// Covers everything but the memo.
    types::NoteCommitment commitment() const;

    bool operator==(const NotePlaintext&) const = default;
};

struct CreatedNote {
    types::Output output;
    NotePlaintext plain;
};

/// A note that the address's spend owner owns. Fails for an older or damaged address, and for a long memo.
Result<CreatedNote> create_note_to_address(const types::PaymentAddress& address, const NoteTerms& terms, ByteView memo);
Result<CreatedNote> create_note_to_self(const WalletKeyMaterial& material, const NoteTerms& terms, ByteView memo);

/// The note inside the output, if these keys open it and can spend it as it reads. A sender can seal any plaintext
/// beside any commitment, so one that does not hash to the commitment, with this wallet as its owner, is nothing.
std::optional<NotePlaintext> open_note_for_wallet(const WalletKeyMaterial& material, const types::Output& output);

/// Seals `plain` beside `cm`, which an honest sender takes from plain.commitment().
Result<types::Output> seal_note(const types::PaymentAddress& address, const NotePlaintext& plain,
                                const types::NoteCommitment& cm);

/// Also reads the older layouts, which have no cap record.
std::optional<NotePlaintext> decode_note_plaintext(ByteView bytes);

}  // namespace kov::wallet
