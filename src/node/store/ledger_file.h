#pragma once

#include <optional>
#include <vector>

#include "node/store/ledger.h"
#include "platform/file_lock.h"

/// "ledger.json", and "reorg.json", whose presence says that the ledger belongs to a branch that was left.
namespace kov::node {

struct ForkChoice;

struct StoredLedger {
    LedgerState ledger;
    /// The file's record of the chain. It is never trusted, only compared.
    std::vector<types::NoteCommitment> leaves;
    std::vector<types::Nullifier> nullifiers;

    bool matches(const ChainView& chain) const;
};

/// None when the folder has no ledger.
Result<std::optional<StoredLedger>> load_ledger_json(const Path& data);
Result<void> write_ledger_json(const Path& data, const LedgerState& ledger, const ChainView& chain);
Result<platform::FileLockGuard> lock_ledger_json(const Path& data);
void remove_ledger_json(const Path& data);

Result<void> write_reorg_record(const Path& data, const ForkChoice& fork);
bool has_reorg_record(const Path& data);
void remove_reorg_record(const Path& data);

}  // namespace kov::node
