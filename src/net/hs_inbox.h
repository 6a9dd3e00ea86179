#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "crypto/xmss.h"
#include "net/peer_msg.h"
#include "node/consensus/commit_vote.h"

namespace kov::net {

using node::COMMIT_PHASE;
using node::CommitVote;

struct HsInboxNewView {
    uint64_t view = 0;
    Bytes32 validator{};
    std::optional<types::BlockId> high_qc_hash;
    std::optional<types::BlockId> locked;
    crypto::XmssSignature signature;
};

/// Where a listener's sessions leave the votes and new views that peers send. No signature has been checked: that is
/// for whoever takes them. Any thread may use it.
class SharedHsInbox {
public:
    /// Of each kind. When one more arrives, the oldest leaves.
    static constexpr size_t CAPACITY = 1'024;
    /// Several times what a real signature takes. Anyone can send votes, so their size is bounded as their number is.
    static constexpr size_t MAX_SIGNATURE_JSON_BYTES = 131'072;

    /// Both drop a message whose signature does not read, and the first also one with an unknown phase.
    void add(const msg::HsVote& vote);
    void add(const msg::HsNewView& new_view);

    /// Both empty their list, and give it oldest first.
    std::deque<CommitVote> take_votes();
    std::deque<HsInboxNewView> take_new_views();

private:
    std::mutex mutex_;
    std::deque<CommitVote> votes_;
    std::deque<HsInboxNewView> new_views_;
};

}  // namespace kov::net
