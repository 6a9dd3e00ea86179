#pragma once

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "types/payment_address.h"
#include "types/sealed_text.h"
#include "wallet/keys.h"
#include "wallet/text/container.h"

/// Sealing a message to an address, and opening it again. Nothing here touches a file or shares any state.
namespace kov::wallet {

/// A stamped text on its way to the queue, with the token that can drop it.
struct OutgoingText {
    types::SealedText text;
    types::DropToken drop_token{};
};

/// Seals one copy under all three locks, with a fresh bind and drop token. `keep_secs` goes into `expires_at` as a
/// duration; the queue makes a time of it.
Result<OutgoingText> seal_text(const TextMessage& message, const types::PaymentAddress& recipient,
                               std::uint64_t keep_secs, const std::optional<TextPair>& pair = std::nullopt);

/// The recipient's copy, then the sender's own, which carries the drop of the first.
Result<std::vector<OutgoingText>> seal_text_pair(const TextMessage& message, const types::PaymentAddress& recipient,
                                                 const types::PaymentAddress& own, std::uint64_t keep_secs);

/// A text of the model's kind and keep time, sealed to keys that are forgotten at once.
Result<types::SealedText> make_decoy_text(const types::SealedText& model);

/// Nothing when the text is someone else's or is unsound in any way.
std::optional<OpenedText> open_sealed_text(const WalletKeyMaterial& material, const types::SealedText& text);

/// open_sealed_text() for a caller that has checked the stamp and the body's hash, which reads the whole body.
std::optional<OpenedText> open_stamped_text(const WalletKeyMaterial& material, const types::SealedText& text);

}  // namespace kov::wallet
