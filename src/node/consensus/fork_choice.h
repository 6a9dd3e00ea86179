#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "node/consensus/hashed_block.h"

namespace kov::node {

inline constexpr std::size_t SIDE_BLOCK_POOL_CAP = 512;
/// A branch can replace at most this many blocks.
inline constexpr std::size_t FORK_WINDOW = 5'000;
/// The most paths that are examined from the root of one branch.
inline constexpr std::size_t FORK_SEARCH_LIMIT = 1'024;

/// Received blocks that do not extend the tip. When it is full the oldest leaves. It has no lock of its own.
class SideBlockPool {
public:
    /// False when the block was there already.
    bool insert(SharedBlock block);
    /// Null when the block was not there.
    SharedBlock remove(const types::BlockId& id);

    /// In order of arrival.
    std::span<const SharedBlock> blocks() const { return blocks_; }
    bool empty() const { return blocks_.empty(); }

private:
    std::vector<SharedBlock> blocks_;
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
