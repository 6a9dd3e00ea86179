#include "node/next_block.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "node/consensus/mint_rules.h"
#include "node/node_state.h"

namespace kov::node {

std::uint64_t chain_time(const ChainView& view) {
    return view.empty() ? 0 : view.tip()->header().timestamp;
}

NextBlock next_block(const ChainView& view, std::uint64_t now) {
    NextBlock next;
    next.height = view.height() + 1;
    next.parent_hash = view.tip_id();
    next.timestamp = now;
    next.note_root = empty_note_root();
    if (const HashedBlock* tip = view.tip()) {
        next.timestamp = std::clamp(now, saturating_add(tip->header().timestamp, types::MIN_TEXT_BLOCK_GAP_SECS),
                                    saturating_add(tip->header().timestamp, types::MAX_BLOCK_GAP_SECS));
        next.note_root = tip->header().state_root;
    }
    next.mode = view.next_mode();
    next.day_index = view.day_at(next.timestamp);
    next.work_bits = view.next_work_bits();
    return next;
}

NextBlock next_block(const NodeState& node) {
    return next_block(node.view, node.clock->now());
}

types::Block empty_block(const NextBlock& next, types::ChainNet net) {
    types::Block block;
    block.header.height = next.height;
    block.header.timestamp = next.timestamp;
    block.header.parent_hash = next.parent_hash;
    block.header.state_root = next.note_root;
    block.header.mode = next.mode;
    block.header.day_index = next.day_index;
    block.header.net = net;
    return block;
}

}  // namespace kov::node
