#include "miner/own_blocks.h"

#include "node/consensus/fork_choice.h"
#include "node/local_commit.h"
#include "node/spend_queue.h"
#include "node/text_queue.h"

namespace kov::miner {
namespace {

/// The branch that replaces a block must fit the pool of side blocks, so an older one is as good as final.
constexpr std::size_t WATCHED_HEIGHTS = node::SIDE_BLOCK_POOL_CAP;
constexpr int MAX_RESCUES = 3;

}  // namespace

void OwnBlocks::watch(const node::NodeState& node) {
    const std::span<const node::SharedBlock> chain = node.view.blocks();
    for (const node::SharedBlock& block : chain.last(std::min(chain.size(), WATCHED_HEIGHTS))) {
        if (node::is_own_block(node, *block)) watched_.try_emplace({block->height(), block->id()}, block);
    }
}

Result<void> OwnBlocks::rescue_abandoned(node::NodeState& node, const Report& report) {
    for (auto entry = watched_.begin(); entry != watched_.end();) {
        const node::SharedBlock& block = entry->second;
        const bool is_abandoned = !node.view.contains(*block);
        if (is_abandoned) KOV_TRY(rescue(node, block, report));
        const bool is_settled = is_abandoned || block->height() + WATCHED_HEIGHTS <= node.view.height();
        entry = is_settled ? watched_.erase(entry) : std::next(entry);
    }
    return {};
}

std::vector<node::SharedBlock> OwnBlocks::blocks() const {
    std::vector<node::SharedBlock> blocks;
    blocks.reserve(watched_.size());
    for (const auto& [place, block] : watched_) blocks.push_back(block);
    return blocks;
}

Result<void> OwnBlocks::rescue(node::NodeState& node, const node::SharedBlock& block, const Report& report) {
    const auto is_spend = [](const types::Tx& tx) { return !tx.inputs.empty(); };
    if (std::ranges::any_of(block->block().transactions, is_spend)) {
        KOV_TRY(node::return_spends_to_mempool(node, block->block()));
    }

    std::vector<types::SealedText> texts;
    node::for_each_chain_text({&block, 1}, node.text_store(),
                              [&](const node::HashedBlock&, const types::SealedText& text) { texts.push_back(text); });
    std::vector<types::TextDrop> drops = block->block().drops;
    const auto is_hopeless = [&](const auto& item) { return ++losses_[item.bind] > MAX_RESCUES; };
    if (std::erase_if(texts, is_hopeless) + std::erase_if(drops, is_hopeless) > 0) {
        report.warning(fmt::format("the texts or deletions of height {} keep losing to mined blocks, and are given up",
                                   block->height()));
    }
    if (!texts.empty()) KOV_TRY(node::return_texts_to_queue(node, texts));
    if (!drops.empty()) KOV_TRY(node::append_drop_block(node, drops));
    return {};
}

}  // namespace kov::miner
