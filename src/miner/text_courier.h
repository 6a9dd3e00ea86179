#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "miner/report.h"
#include "node/node_state.h"

namespace kov::miner {

/// Sends a seed the packs and bodies that its blocks name, and remembers which have arrived. A seed never asks for
/// them, so a text whose push fails reaches nobody unless it is sent again.
///
/// The blocks are on the seed whatever becomes of their texts, so a failure is only reported.
class TextCourier {
public:
    TextCourier(std::string_view peer, const Report& report) : peer_(peer), report_(report) {}

    std::string_view peer() const { return peer_; }

    /// For blocks that the seed has just taken. The bodies also go through the mix, if there is a route.
    void send(const node::NodeState& node, std::span<const node::SharedBlock> blocks, std::string_view complaint);

    /// Sends the texts of those `blocks` that are not known to have arrived, as after a lost answer or a restart, and
    /// forgets all other blocks. It stops at the first failure, and gives a block up after three: a body can be too
    /// large ever to travel.
    void make_good(const node::NodeState& node, std::span<const node::SharedBlock> blocks);

private:
    std::string peer_;
    const Report& report_;
    std::map<types::BlockId, int> tries_left_;
};

inline constexpr std::string_view TEXTS_WILL_FOLLOW_BLOCK = "the block is on the seed, the sealed texts will follow";
inline constexpr std::string_view TEXTS_WILL_FOLLOW_BLOCKS = "the blocks are on the seed, the sealed texts will follow";

}  // namespace kov::miner
