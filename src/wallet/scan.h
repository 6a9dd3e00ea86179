#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "node/consensus/hashed_block.h"
#include "platform/clock.h"
#include "spend/note_cap.h"
#include "wallet/keys.h"

namespace kov::wallet {

struct BlockStamp {
    std::uint64_t height = 0;
    UnixTime time = 0;

    bool operator==(const BlockStamp&) const = default;
};

/// A note of the chain that the wallet owns, with all that it takes to spend it.
struct WalletNote {
    std::uint64_t value = 0;
    types::Rho rho{};
    spend::NoteCap cap{};
    types::NoteCommitment cm{};
    types::Nullifier nullifier{};
    /// Empty when the payer attached none.
    std::string invoice{};
    BlockStamp received{};
    /// A spend that only waits in the mempool does not count.
    std::optional<BlockStamp> spent{};

    bool operator==(const WalletNote&) const = default;
};

struct Holdings {
    std::uint64_t balance = 0;
    std::size_t unspent_notes = 0;
    std::uint64_t largest_note = 0;
};

/// Counts the unspent notes only.
Holdings holdings_of(std::span<const WalletNote> notes);

/// The line that sums up a scan.
std::string scan_report_line(std::string_view slot, const Holdings& holdings);

/// Finds one wallet's notes in a chain and follows the chain as it grows or switches branch. All it knows is in memory.
///
/// Trying an output takes three key decapsulations, so it tries each once, on all cores, and only where the rules of
/// admission leave room for it to be the wallet's: a mint shows its owners, and change returns to the spender.
class NoteScanner {
public:
    /// Catches up with `chain`, which must be admitted blocks from the first on, at a cost that depends only on the
    /// blocks that are new to it. Always pass the same keys. Returns how many notes the wallet did not have before.
    std::size_t update(const WalletKeyMaterial& material, std::span<const node::SharedBlock> chain);

    /// Spent ones too, in the order of the chain.
    std::span<const WalletNote> notes() const { return notes_; }
    Holdings holdings() const { return holdings_of(notes_); }

private:
    /// Undoes the blocks that `chain` no longer has, and gives the notes that went with them.
    std::unordered_set<types::NoteCommitment> rewind_to_fork(std::span<const node::SharedBlock> chain);
    void scan(const WalletKeyMaterial& material, std::span<const node::SharedBlock> blocks);

    std::vector<types::BlockId> scanned_;
    std::vector<WalletNote> notes_;
    std::unordered_map<types::Nullifier, std::size_t> index_by_nullifier_;
};

}  // namespace kov::wallet
