#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/bytes.h"

namespace kov::net {

inline constexpr size_t REPLAY_GENERATION_TAGS = 1'048'576;

/// The tags of the packets that a hop has seen lately. Any number of threads may share one.
///
/// Tags fill one generation and then the next, at which the older is forgotten: so at least one whole generation of
/// the latest is always known, and the memory never fills up. It takes 32 bytes for each tag of a generation, 32 MiB
/// in all, because a tag is kept as a salted fingerprint of 64 bits. That makes one fresh packet in 2^43 look replayed,
/// and nobody can choose which.
class ReplayMemory {
public:
    explicit ReplayMemory(size_t generation_tags = REPLAY_GENERATION_TAGS) : generation_tags_(generation_tags) {}

    /// False when the tag is known already.
    [[nodiscard]] bool insert(const Bytes32& tag);

private:
    /// Open addressing, never more than half full. Zero marks a free place.
    using Table = std::vector<uint64_t>;

    const size_t generation_tags_;
    std::mutex mutex_;
    Table current_ = Table(2 * generation_tags_);
    Table previous_ = Table(2 * generation_tags_);
    size_t current_count_ = 0;
};

}  // namespace kov::net
