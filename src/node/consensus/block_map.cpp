#include "node/consensus/block_map.h"

#include <algorithm>
#include <utility>

namespace kov::node {

Result<void> BlockMap::check_link(const types::BlockHeader& header) const {
    if (header.height == 0) return fail("height 0 reserved");
    const SharedBlock parent = find(header.parent_hash);
    if (header.height == 1) {
        if (!parent && !header.parent_hash.is_zero()) return fail("height 1 must parent genesis zero or known block");
        return {};
    }
    if (!parent) return fail("unknown parent");
    if (parent->height() != header.height - 1) return fail("height must be parent+1");
    return {};
}

Result<bool> BlockMap::insert(SharedBlock block) {
    if (blocks_.contains(block->id())) return false;
    const types::BlockHeader& header = block->header();
    KOV_TRY(check_link(header));

    // A block of height 1 starts a chain of its own, whatever parent it names.
    const bool has_parent = header.height > 1;
    const Work work = add_work(has_parent ? chain_work(header.parent_hash) : 0, block->work());
    if (!tip_ || (has_parent && header.parent_hash == tip_->id()) || work > chain_work(tip_->id())) tip_ = block;
    const types::BlockId id = block->id();
    blocks_.emplace(id, Entry{std::move(block), work});
    return true;
}

Result<void> BlockMap::replace(SharedBlock block) {
    const auto entry = blocks_.find(block->id());
    if (entry == blocks_.end()) return fail("missing block");
    if (tip_ == entry->second.block) tip_ = block;
    entry->second.block = std::move(block);
    return {};
}

SharedBlock BlockMap::find(const types::BlockId& id) const {
    const auto entry = blocks_.find(id);
    return entry == blocks_.end() ? nullptr : entry->second.block;
}

Work BlockMap::chain_work(const types::BlockId& id) const {
    const auto entry = blocks_.find(id);
    return entry == blocks_.end() ? 0 : entry->second.chain_work;
}

std::vector<SharedBlock> BlockMap::collect_chain_from_tip() const {
    std::vector<SharedBlock> chain;
    for (SharedBlock block = tip_; block; block = block->height() > 1 ? find(block->header().parent_hash) : nullptr) {
        chain.push_back(block);
    }
    std::ranges::reverse(chain);
    return chain;
}

}  // namespace kov::node
