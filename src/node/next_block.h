#pragma once

#include <cstdint>

#include "node/consensus/chain_view.h"
#include "types/block.h"

namespace kov::node {

struct NodeState;

/// What admission will demand of the block that follows a chain.
struct NextBlock {
    std::uint64_t height = 1;
    /// All zero for the first block.
    types::BlockId parent_hash;
    /// The clock, held between one and ten minutes after the tip. So it may lie ahead, and must then be waited for,
    /// and on a chain that has been idle it lies far back.
    std::uint64_t timestamp = 0;
    /// A spend can enter the block only when it was made for this mode and this day.
    types::Mode mode = types::Mode::Baseline;
    std::uint16_t day_index = 0;
    /// The root before the block's own notes.
    types::NoteRoot note_root;
    std::uint32_t work_bits = 0;
};

/// The chain's own clock: the time of its tip, or 0.
std::uint64_t chain_time(const ChainView& view);

NextBlock next_block(const ChainView& view, std::uint64_t now);
/// By the node's own clock, on the chain as the node last saw it.
NextBlock next_block(const NodeState& node);

/// An unsealed block that carries nothing yet.
types::Block empty_block(const NextBlock& next, types::ChainNet net);

}  // namespace kov::node
