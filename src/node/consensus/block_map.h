#pragma once

#include <map>
#include <vector>

#include "base/result.h"
#include "node/consensus/hashed_block.h"

namespace kov::node {

/// A tree of blocks by id, which follows its heaviest branch. It checks how blocks link and nothing else.
class BlockMap {
public:
    /// False when the block was known. It becomes the tip when it extends the tip or has more work behind it; of two
    /// equal branches the first stays.
    Result<bool> insert(SharedBlock block);

    /// Puts another copy of a known block in its place.
    Result<void> replace(SharedBlock block);

    /// Null when there is none.
    SharedBlock find(const types::BlockId& id) const;
    const SharedBlock& tip() const { return tip_; }

    /// The work of a block and its ancestors; zero for an unknown id.
    Work chain_work(const types::BlockId& id) const;

    /// Oldest first.
    std::vector<SharedBlock> collect_chain_from_tip() const;

private:
    struct Entry {
        SharedBlock block;
        Work chain_work = 0;
    };

    Result<void> check_link(const types::BlockHeader& header) const;

    std::map<types::BlockId, Entry> blocks_;
    SharedBlock tip_;
};

}  // namespace kov::node
