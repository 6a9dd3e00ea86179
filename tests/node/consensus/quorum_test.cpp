#include "node/consensus/quorum.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "support/blocks.h"
#include "support/results.h"

namespace kov::node {
namespace {

using test::must;
using test::outcome;

/// Three validators, so that two are a quorum, and one proposed block.
class Quorum : public testing::Test {
protected:
    Quorum() {
        for (uint8_t number = 0; number < 3; ++number) {
            validators.push_back({filled_with(number), crypto::XmssKey(crypto::XmssSeed(filled_with(number)))});
            state.register_validator(validators.back().id, crypto::xmss_public_root(validators.back().key));
        }
        must(state.accept_proposal(block));
    }

    CommitVote vote(size_t by, uint8_t phase, const types::BlockId& on, uint64_t view = 0) {
        return must(sign_commit_vote(validators[by].key, phase, view, validators[by].id, on, 1));
    }

    void reach_quorum(uint8_t phase, const types::BlockId& on) {
        must(state.accept_vote(vote(0, phase, on)));
        must(state.accept_vote(vote(1, phase, on)));
    }

    static types::Block draft(uint64_t height, uint64_t time) {
        types::Block made;
        made.header.height = height;
        made.header.timestamp = time;
        return made;
    }

    HsConsensusState state;
    std::vector<LocalValidator> validators;
    const SharedBlock block = test::sealer(1).sealed(draft(1, 1));
    const types::BlockId id = block->id();
};

TEST(QuorumSize, IsTwoThirdsRoundedUp) {
    const size_t expected[] = {1, 1, 2, 2, 3, 4, 4, 5};
    for (size_t n = 0; n < std::size(expected); ++n) EXPECT_EQ(quorum_size(n), expected[n]) << n;
}

TEST(CommitVoteMessage, HasAFixedLayout) {
    EXPECT_EQ(to_hex(commit_vote_message(2, 0x0304, filled_with<types::BlockId>(0xaa), 0x0506)),
              "020403000000000000" + std::string(64, 'a') + "0605000000000000");
}

TEST_F(Quorum, NoBadVoteCompletesIt) {
    const CommitVote first = vote(0, COMMIT_PHASE, id);
    const CommitVote second = vote(1, COMMIT_PHASE, id);
    must(state.accept_vote(first));

    const auto with = [](CommitVote changed, auto field, auto value) {
        changed.*field = value;
        return changed;
    };
    const types::BlockId unproposed = filled_with<types::BlockId>(7);
    const struct {
        const char* what;
        CommitVote vote;
        const char* answer;
    } rows[] = {
        {"replayed", first, "ok"},
        {"signed again", vote(0, COMMIT_PHASE, id), "ok"},
        {"in another phase", vote(1, LOCK_PHASE, id), "ok"},
        {"under another's name", with(first, &CommitVote::validator, validators[1].id), "verify failed"},
        {"moved from another phase", with(vote(1, LOCK_PHASE, id), &CommitVote::phase, COMMIT_PHASE), "verify failed"},
        {"moved from another view", with(vote(1, COMMIT_PHASE, id, 1), &CommitVote::view, 0u), "verify failed"},
        {"moved to another block", with(second, &CommitVote::block_hash, unproposed), "verify failed"},
        {"moved to another height", with(second, &CommitVote::height, 2u), "verify failed"},
        {"by a stranger", with(second, &CommitVote::validator, filled_with(9)), "unknown validator"},
        {"in another view", with(vote(1, COMMIT_PHASE, id, 1), &CommitVote::validator, filled_with(9)), "wrong view"},
        {"for no proposal", vote(1, COMMIT_PHASE, unproposed), "unknown block"},
        {"in no phase", with(second, &CommitVote::phase, uint8_t{3}), "bad hs phase"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(outcome(state.accept_vote(row.vote)), row.answer) << row.what;
        EXPECT_FALSE(state.is_committed(id)) << row.what;
    }
    must(state.accept_vote(second));
    EXPECT_TRUE(state.is_committed(id));
}

TEST_F(Quorum, EachPhaseHasItsOwnEffect) {
    const types::BlockId rival = must(state.accept_proposal(test::sealer(1).sealed(draft(1, 2))));
    must(state.accept_vote(vote(0, PREPARE_PHASE, id)));
    must(state.accept_vote(vote(2, PREPARE_PHASE, rival)));
    EXPECT_FALSE(state.locked());

    reach_quorum(PREPARE_PHASE, id);
    EXPECT_EQ(state.high_qc_hash(), id);
    EXPECT_EQ(state.locked(), id);

    reach_quorum(LOCK_PHASE, rival);
    EXPECT_FALSE(state.is_committed(id));
    reach_quorum(COMMIT_PHASE, id);
    EXPECT_EQ(state.high_qc_hash(), id);
    EXPECT_EQ(state.locked(), rival);
    EXPECT_TRUE(state.is_committed(id));
    EXPECT_FALSE(state.is_committed(rival));
}

TEST_F(Quorum, ARefusedProposalTakesNoVotes) {
    types::Block altered = block->block();
    ++altered.header.timestamp;
    const std::pair<SharedBlock, std::string> rows[] = {
        {share_block(draft(1, 2)), "block seal missing"},
        {share_block(altered), "verify failed"},
        {test::sealer(1).sealed(draft(2, 2)), "unknown parent"},
    };
    for (const auto& [proposal, answer] : rows) {
        EXPECT_EQ(outcome(state.accept_proposal(proposal)), answer);
        EXPECT_EQ(outcome(state.accept_vote(vote(0, PREPARE_PHASE, proposal->id()))), "unknown block");
    }
}

TEST_F(Quorum, FinalizingNeedsEnoughValidatorsThatCanSign) {
    const std::span all(validators);
    EXPECT_EQ(outcome(hs_finalize_block(state, all.first(1), block)), "commit quorum not reached");
    EXPECT_EQ(must(hs_finalize_block(state, all, block)), id);

    EXPECT_EQ(outcome(sign_commit_vote(all[2].key, 3, 0, all[2].id, id, 1)), "bad hs phase");
    EXPECT_EQ(all[2].key.next_index(), 3u);
    all[2].key.raise_index(crypto::XMSS_INDEX_LIMIT);
    EXPECT_EQ(outcome(hs_finalize_block(state, all, block)), "exhausted");
}

}  // namespace
}  // namespace kov::node
