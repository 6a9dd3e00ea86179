#pragma once

#include <cstdint>
#include <vector>

#include "node/consensus/hashed_block.h"
#include "wallet/note.h"

namespace kov::test {

/// Linked blocks with real notes but no work, seal or proof: all that a wallet's scan reads, at a fraction of the cost.
/// The block of height h has the time 60 h.
struct PaperChain {
    std::vector<node::SharedBlock> blocks;

    /// Appends a block that mints the notes and carries the spends.
    void add(const std::vector<wallet::CreatedNote>& minted, std::vector<types::Tx> spends = {});
};

wallet::CreatedNote note_for(const wallet::WalletKeyMaterial& owner, std::uint64_t value, std::string_view memo = "");

types::Tx paper_spend(const wallet::WalletKeyMaterial& spender, const wallet::CreatedNote& spent,
                      const types::Output& payment, const types::Output& change);

}  // namespace kov::test
