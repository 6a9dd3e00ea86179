#include "node/consensus/fork_choice.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kov::node {

using types::BlockId;

namespace {

/// The pooled blocks under the id of their parent, each list by rising id.
using Children = std::map<BlockId, std::vector<SharedBlock>>;

/// A path through the pool, from the main chain to `tip`.
struct Branch {
    SharedBlock tip;
    std::size_t length = 0;
    Work work = 0;
};

struct Candidate {
    Branch branch;
    Work gain = 0;

    bool beats(const Candidate& other) const {
        if (gain != other.gain) return gain > other.gain;
        if (branch.length != other.branch.length) return branch.length > other.branch.length;
        return branch.tip->id() < other.branch.tip->id();
    }
};

auto find_block(auto& blocks, const BlockId& id) {
    return std::ranges::find(blocks, id, &HashedBlock::id);
}

bool adds_sealer(const HashedBlock& block, const types::SovereignId& id) {
    return std::ranges::any_of(block.block().sealer_adds, [&](const types::SealerAdd& join) {
        return types::sovereign_id_hash(join.xmss_root, join.slh_pk) == id;
    });
}

Children children_by_parent(std::span<const SharedBlock> pooled) {
    Children children;
    for (const SharedBlock& block : pooled) children[block->header().parent_hash].push_back(block);
    for (auto& [parent, siblings] : children) std::ranges::sort(siblings, {}, &HashedBlock::id);
    return children;
}

bool forks_from(const HashedBlock& block, std::span<const SharedBlock> main) {
    if (block.height() == 0) return false;
    const std::uint64_t kept = block.height() - 1;
    if (kept > main.size() || main.size() - kept > FORK_WINDOW) return false;
    return block.header().parent_hash == (kept == 0 ? BlockId{} : main[kept - 1]->id());
}

Work total_work(std::span<const SharedBlock> blocks) {
    Work work = 0;
    for (const SharedBlock& block : blocks) work = add_work(work, block->work());
    return work;
}

/// Depth first, the greatest id first. Heights rise along a path, so it cannot meet a block twice.
void search_branches(const SharedBlock& root, const Children& children, std::span<const SharedBlock> replaced,
                     std::optional<Candidate>& best) {
    const Work replaced_work = total_work(replaced);
    std::vector<Branch> stack{{root, 1, root->work()}};
    for (std::size_t examined = 0; examined < FORK_SEARCH_LIMIT && !stack.empty(); ++examined) {
        const Branch branch = std::move(stack.back());
        stack.pop_back();
        if (replaced.empty() || branch.work > replaced_work) {
            const Candidate candidate{branch, branch.work - replaced_work};
            if (!best || candidate.beats(*best)) best = candidate;
        }
        const auto next = children.find(branch.tip->id());
        if (next == children.end()) continue;
        for (const SharedBlock& child : next->second) {
            if (child->height() != branch.tip->height() + 1) continue;
            stack.push_back({child, branch.length + 1, add_work(branch.work, child->work())});
        }
    }
}

std::vector<SharedBlock> blocks_of(const Branch& branch, std::span<const SharedBlock> pooled) {
    std::vector<SharedBlock> blocks{branch.tip};
    while (blocks.size() < branch.length) blocks.push_back(*find_block(pooled, blocks.back()->header().parent_hash));
    std::ranges::reverse(blocks);
    return blocks;
}

}  // namespace

bool SideBlockPool::insert(SharedBlock block) {
    return add(std::move(block), true);
}

bool SideBlockPool::offer(SharedBlock block, std::span<const SharedBlock> main, const SealerSet& sealers) {
    const bool is_vouched = is_vouched_for(*block, main, sealers);
    return add(std::move(block), is_vouched);
}

bool SideBlockPool::is_vouched_for(const HashedBlock& block, std::span<const SharedBlock> main,
                                   const SealerSet& sealers) const {
    const auto is_copied = [&](const SharedBlock& held) { return held->seal_preimage() == block.seal_preimage(); };
    const std::uint64_t position = block.height() - 1;
    if (position < main.size() && is_copied(main[position])) return false;
    if (!block.signer() || std::ranges::any_of(blocks_, is_copied)) return false;

    const types::SovereignId& signer = block.signer()->sovereign_id;
    return sealers.contains(signer) || std::ranges::any_of(blocks_, [&](const SharedBlock& held) {
               return !unvouched_.contains(held->id()) && adds_sealer(*held, signer);
           });
}

bool SideBlockPool::add(SharedBlock block, bool is_vouched) {
    if (find_block(blocks_, block->id()) != blocks_.end()) return false;
    if (!is_vouched) {
        unvouched_.insert(block->id());
        unvouched_bytes_ += block->json_size();
    }
    blocks_.push_back(std::move(block));

    while (unvouched_bytes_ > MAX_UNVOUCHED_SIDE_BYTES) remove_oldest_unvouched();
    if (blocks_.size() <= SIDE_BLOCK_POOL_CAP) return true;
    if (unvouched_.size() > SIDE_BLOCK_POOL_CAP / 2) {
        remove_oldest_unvouched();
    } else {
        remove(blocks_.front()->id());
    }
    return true;
}

void SideBlockPool::remove_oldest_unvouched() {
    const auto is_unvouched = [&](const SharedBlock& block) { return unvouched_.contains(block->id()); };
    remove((*std::ranges::find_if(blocks_, is_unvouched))->id());
}

SharedBlock SideBlockPool::remove(const BlockId& id) {
    const auto place = find_block(blocks_, id);
    if (place == blocks_.end()) return nullptr;
    SharedBlock block = std::move(*place);
    blocks_.erase(place);
    if (unvouched_.erase(block->id()) > 0) unvouched_bytes_ -= block->json_size();
    return block;
}

std::optional<ForkChoice> choose_fork(const SideBlockPool& pool, std::span<const SharedBlock> main) {
    const Children children = children_by_parent(pool.blocks());
    std::optional<Candidate> best;
    for (const SharedBlock& root : pool.blocks()) {
        if (forks_from(*root, main)) search_branches(root, children, main.subspan(root->height() - 1), best);
    }
    if (!best) return std::nullopt;

    const Branch& branch = best->branch;
    const std::uint64_t fork_height = branch.tip->height() - branch.length;
    const std::span<const SharedBlock> abandoned = main.subspan(fork_height);
    return ForkChoice{
        .tip = branch.tip->id(),
        .work_gain = best->gain,
        .fork_height = fork_height,
        .branch = blocks_of(branch, pool.blocks()),
        .abandoned = {abandoned.begin(), abandoned.end()},
    };
}

}  // namespace kov::node
