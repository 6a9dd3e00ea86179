#pragma once

#include <cstdint>

#include "base/result.h"
#include "crypto/merkle.h"
#include "node/next_block.h"
#include "types/tx.h"
#include "wallet/scan.h"

namespace kov::wallet {

/// Where the paid part of a note goes, and what its receiver reads beside it.
struct Payee {
    types::PaymentAddress address;
    Bytes memo;
};

/// A sealed and proved transaction that `next` can carry: `amount` of the note to the payee as output 0, and the rest
/// back to the wallet as output 1. `tree` must be the note tree whose root `next` names. Proving takes all cores.
Result<types::Tx> build_spend_tx(const WalletKeyMaterial& material, const WalletNote& note, std::uint64_t amount,
                                 const Payee& payee, const crypto::NoteTree& tree, const node::NextBlock& next);

}  // namespace kov::wallet
