#pragma once

#include <gtest/gtest.h>

#include "miner/config.h"
#include "miner/economy.h"
#include "miner/solo.h"
#include "node/local_commit.h"
#include "node/spend_queue.h"
#include "support/blocks.h"
#include "support/chain_maker.h"
#include "support/fakes.h"
#include "support/results.h"
#include "support/temp_folder.h"

namespace kov::miner {

using test::must;
using test::outcome;

inline constexpr std::uint64_t REWARD = 500'000'000;

/// A folder with one block, a miner for it, and a way to step in between two steps of that miner.
class MiningTest : public testing::Test {
protected:
    MiningTest() {
        test::mine_block(node);
        solo.config = must(change_miner_config(data, [&](types::MinerConfig& config) {
            connect_payout(config, data, "", test::miner_wallet().payment_address);
        }));
    }

    /// As another process would.
    node::NodeState open() { return must(node::open_node_in_folder(data, {.clock = &clock})); }

    void queue_spend_of(std::uint64_t height) {
        node::NodeState payer = open();
        must(node::submit_tx_to_mempool(payer, test::spend_reward(payer.view, node::next_block(payer), height)));
    }

    void seal_empty_block() {
        node::NodeState texter = open();
        must(node::try_commit_next_block(texter, [](types::Block&) { return Result<void>(); }));
    }

    /// Runs the action once, when the miner next reports a line that starts so.
    void when(std::string start, std::function<void()> action) {
        cues.emplace_back(std::move(start), std::move(action));
    }

    std::size_t count_lines(std::string_view start) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(lines, [&](auto& line) { return line.starts_with(start); }));
    }

    void hear(std::string_view line) {
        lines.emplace_back(line);
        ensure(lines.size() < 200, "the miner spins");
        if (next_cue < cues.size() && line.starts_with(cues[next_cue].first)) cues[next_cue++].second();
    }

    void TearDown() override {
        EXPECT_EQ(next_cue, cues.size()) << "a cue never came";
        if (HasFailure()) ADD_FAILURE() << testing::PrintToString(lines);
    }

    const test::TempFolder folder;
    const Path& data = folder.path();
    test::FakeClock clock{test::GENESIS_TIME};
    node::NodeState node = open();
    SoloMiner solo;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::function<void()>>> cues;
    std::size_t next_cue = 0;
    const Report report{[this](std::string_view line) { hear(line); },
                        [this](std::string_view line) { hear(fmt::format("warning: {}", line)); }};
};

}  // namespace kov::miner
