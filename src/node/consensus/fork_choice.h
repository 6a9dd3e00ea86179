#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "node/consensus/admission.h"

namespace kov::node {

inline constexpr std::size_t SIDE_BLOCK_POOL_CAP = 512;
/// As compact JSON: room for a full pool of ordinary blocks, or for twelve of the largest.
inline constexpr std::size_t MAX_UNVOUCHED_SIDE_BYTES = 12 * MAX_BLOCK_JSON_BYTES;
/// A branch can replace at most this many blocks.
inline constexpr std::size_t FORK_WINDOW = 5'000;
/// The most paths that are examined from the root of one branch.
inline constexpr std::size_t FORK_SEARCH_LIMIT = 1'024;

/// Received blocks that do not extend the tip. When it is full the oldest leaves. It has no lock of its own.
///
/// Anybody can seal blocks, or copy a sealer's under new ids, and an honest chain that this node has not met looks no
/// different. Such unvouched blocks are held too, but within MAX_UNVOUCHED_SIDE_BYTES, and once they are half of the
/// pool they make room only at each other's cost.
class SideBlockPool {
public:
    /// For a block that has been admitted before. False when it was there already.
    bool insert(SharedBlock block);
    /// The same for a peer's block whose seal verifies. It is vouched for when its signer is one of `sealers` or joins
    /// in a vouched block, and neither `main` nor the pool holds what it signs.
    bool offer(SharedBlock block, std::span<const SharedBlock> main, const SealerSet& sealers);
    /// Null when the block was not there.
    SharedBlock remove(const types::BlockId& id);

    /// In order of arrival.
    std::span<const SharedBlock> blocks() const { return blocks_; }
    bool empty() const { return blocks_.empty(); }

private:
    bool is_vouched_for(const HashedBlock& block, std::span<const SharedBlock> main, const SealerSet& sealers) const;
    bool add(SharedBlock block, bool is_vouched);
    void remove_oldest_unvouched();

    std::vector<SharedBlock> blocks_;
    std::set<types::BlockId> unvouched_;
    std::size_t unvouched_bytes_ = 0;
};

struct ForkChoice {
    types::BlockId tip;
    /// How much more work the branch has than the blocks that it replaces.
    Work work_gain = 0;
    /// How many blocks of the main chain stay.
    std::uint64_t fork_height = 0;
    /// Both oldest first.
    std::vector<SharedBlock> branch;
    std::vector<SharedBlock> abandoned;
};

/// The best branch through the pool that extends `main` or outweighs the blocks it would replace: by gain, then by
/// length, then by the smaller tip id. `main` runs from height 1.
///
/// The work is what the blocks claim. Whether the branch is valid is for ChainView::switch_branch() to find.
std::optional<ForkChoice> choose_fork(const SideBlockPool& pool, std::span<const SharedBlock> main);

}  // namespace kov::node
