#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "node/local_commit.h"
#include "wallet/keys.h"

/// Real chains, with real work, seals, notes and proofs, whose blocks lie in the past so that nobody waits for them.
/// Everything here panics when it fails.
namespace kov::test {

/// The same wallet in every process. Blocks pay it unless they are told otherwise.
const wallet::WalletKeys& miner_wallet();
const types::PaymentAddress& miner_address();

struct ChainPlan {
    std::uint64_t blocks = 1;
    types::PaymentAddress payout = miner_address();
    /// From 60 to 600 seconds.
    std::uint64_t spacing = 60;
    /// How long ago a new chain ends. The program puts a block ten minutes after an old tip, so this leaves room for
    /// one more block without waiting for every ten minutes.
    std::uint64_t tip_age = 6 * 3600;
};

/// Mines onto a folder, new or not, under its own authority, with the spends that are queued in it.
void make_chain(const Path& data, const ChainPlan& plan);

/// Mines and commits the node's next block, with the spends that are queued. Give the node a FakeClock.
node::SharedBlock mine_block(node::NodeState& node, const types::PaymentAddress& payout = miner_address());

/// The mint and the work for a block that `sealer` will stamp.
node::MinedWork find_work(const node::ChainView& chain, const node::NextBlock& next, const node::Authority& sealer,
                          const types::PaymentAddress& payout, std::vector<types::Tx> spends = {});

/// A sealer without a folder: a peer whose blocks a test hands out, or the fast way to a long chain. Rewind `chain` to
/// make a fork.
struct BlockMaker {
    /// The time of the first block.
    UnixTime origin;
    node::Authority authority = node::Authority::in_memory();
    node::ChainView chain{};

    /// `gap` seconds after the tip.
    node::NextBlock next(std::uint64_t gap = 60) const;

    /// Seals the block without judging it or adding it.
    types::Block seal(types::Block block);
    /// Seals the block and adds it to `chain`, which must admit it.
    types::Block add(types::Block block);

    types::Block mine(std::uint64_t gap = 60, std::vector<types::Tx> spends = {},
                      const types::PaymentAddress& payout = miner_address());
};

/// Makes `blocks` the chain of a folder that has none.
void write_chain(const Path& data, std::span<const node::SharedBlock> blocks);

/// A proved spend, for the block `next`, of the note that the block at `height` paid to miner_wallet().
types::Tx spend_reward(const node::ChainView& chain, const node::NextBlock& next, std::uint64_t height);

}  // namespace kov::test
