#pragma once

#include <cstdint>

#include "node/store/ledger.h"
#include "types/ids.h"

namespace kov::wallet {

/// How much of its balance a wallet may send in a day, whatever the mode and whatever its notes. The limit is the
/// folder's own policy, kept in its ledger; the chain enforces only the cap of each note.
struct Rails {
    /// What the allowances are a share of: the balance, or the ledger's snapshot of the wallet if that is larger.
    std::uint64_t snapshot = 0;
    std::uint64_t peer_allow = 0;
    std::uint64_t peer_spent = 0;
    /// Peer and market together.
    std::uint64_t combined_allow = 0;
    std::uint64_t combined_spent = 0;

    std::uint64_t peer_left() const;
    std::uint64_t combined_left() const;
    /// What both rails still let through.
    std::uint64_t left() const;
};

Rails rails_of(const node::LedgerPolicy& policy, const types::OwnerTag& owner, std::uint64_t balance);

}  // namespace kov::wallet
