#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "types/tx.h"

namespace kov::node {

inline constexpr std::size_t MAX_MEMPOOL_TXS = 1'048'576;

/// "spam rejected: " and the reason.
Error spam_error(std::string_view reason);

/// What can be refused without a chain: version, counts, sizes and the form of the notes.
Result<void> check_tx_for_spam(const types::Tx& tx);

/// The spends that wait for a block. No two of them share a nullifier, and each has passed check_tx_for_spam().
class TxMempool {
public:
    explicit TxMempool(std::size_t max_txs = MAX_MEMPOOL_TXS) : max_txs_(max_txs) {}

    /// A refusal leaves the pool as it was.
    Result<types::TxId> insert(types::Tx tx);

    std::size_t size() const { return txs_.size(); }
    bool holds_nullifier(const types::Nullifier& nullifier) const { return nullifiers_.contains(nullifier); }

    /// Hodl, Recovery, Baseline, Open; within a mode by id. The pointers last until the pool changes.
    std::vector<const types::Tx*> txs_by_priority() const;

private:
    std::map<types::TxId, types::Tx> txs_;
    std::set<types::Nullifier> nullifiers_;
    std::size_t max_txs_;
};

}  // namespace kov::node
