#include "net/hs_inbox.h"

#include "base/json/json.h"
#include "types/authority_seal.h"

namespace kov::net {
namespace {

std::optional<crypto::XmssSignature> read_signature(ByteView text) {
    if (text.size() > SharedHsInbox::MAX_SIGNATURE_JSON_BYTES) return std::nullopt;
    auto signature = json::parse<crypto::XmssSignature>(text);
    return signature ? std::optional(*std::move(signature)) : std::nullopt;
}

template <class T>
void push_bounded(std::deque<T>& list, T entry) {
    if (list.size() == SharedHsInbox::CAPACITY) list.pop_front();
    list.push_back(std::move(entry));
}

}  // namespace

void SharedHsInbox::add(const msg::HsVote& vote) {
    auto signature = read_signature(vote.sig_json);
    if (!signature || vote.phase > COMMIT_PHASE) return;
    const std::scoped_lock guard(mutex_);
    push_bounded(votes_, {vote.phase, vote.view, vote.validator, vote.block_hash, vote.height, *std::move(signature)});
}

void SharedHsInbox::add(const msg::HsNewView& new_view) {
    auto signature = read_signature(new_view.sig_json);
    if (!signature) return;
    const std::scoped_lock guard(mutex_);
    push_bounded(new_views_,
                 {new_view.view, new_view.validator, new_view.high_qc_hash, new_view.locked, *std::move(signature)});
}

std::deque<CommitVote> SharedHsInbox::take_votes() {
    const std::scoped_lock guard(mutex_);
    return std::exchange(votes_, {});
}

std::deque<HsInboxNewView> SharedHsInbox::take_new_views() {
    const std::scoped_lock guard(mutex_);
    return std::exchange(new_views_, {});
}

}  // namespace kov::net
