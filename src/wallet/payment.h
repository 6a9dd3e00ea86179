#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "wallet/invoice.h"
#include "wallet/sync.h"

/// Sending and burning. Each call plans all its spends, proves them, and only then queues them in the folder's
/// mempool, all or none. They take effect when a miner of that folder puts them into a block.
namespace kov::wallet {

/// One queued spend. The wallet keeps no record of it.
struct SpendReceipt {
    std::uint64_t amount = 0;
    std::uint64_t change = 0;
    types::Nullifier nullifier;
    types::NoteCommitment payee_cm;
};

using Receipts = std::vector<SpendReceipt>;

std::uint64_t total_amount(std::span<const SpendReceipt> receipts);

/// One spend, or several when no note is larger than the amount. `invoice` must have passed check_invoice_text().
Result<Receipts> wallet_send_chunked(SyncedWallet& wallet, std::string_view to, std::uint64_t amount,
                                     const Invoice& invoice);

/// Sends all that may be sent today, which may be nothing.
Result<Receipts> wallet_send_all(SyncedWallet& wallet, std::string_view to, const Invoice& invoice);

/// A burn pays an address whose keys are forgotten as soon as they are made.
Result<Receipts> wallet_burn(SyncedWallet& wallet, std::uint64_t amount);
Result<Receipts> wallet_burn_all(SyncedWallet& wallet);

/// wallet_sync_notes() for a command that will spend: the prover gets ready while the password is stretched.
Result<SyncedWallet> sync_for_spending(const Path& data, std::string_view slot, const SecretText& password,
                                       const NodeOpener& open_node);

}  // namespace kov::wallet
