#include "net/mix/reassembly.h"

namespace kov::net {

std::optional<Bytes> MixReassembly::add(const MixFragment& fragment, std::chrono::steady_clock::time_point now) {
    const std::scoped_lock guard(mutex_);
    std::erase_if(messages_, [&](const auto& entry) { return now - entry.second.created >= PARTIAL_MIX_MESSAGE_LIFE; });
    if (messages_.size() >= MAX_PARTIAL_MIX_MESSAGES && !messages_.contains(fragment.message_id)) return std::nullopt;

    const auto entry = messages_.try_emplace(fragment.message_id, PartialMixMessage{now, fragment.count}).first;
    PartialMixMessage& partial = entry->second;
    if (partial.count != fragment.count) return std::nullopt;
    partial.fragments[fragment.index] = to_bytes(fragment.data);
    if (partial.fragments.size() < partial.count) return std::nullopt;

    Bytes message;
    for (const auto& [index, data] : partial.fragments) append(message, data);
    messages_.erase(entry);
    return message;
}

}  // namespace kov::net
