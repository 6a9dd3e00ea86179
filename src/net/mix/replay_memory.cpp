#include "net/mix/replay_memory.h"

#include "base/id.h"

namespace kov::net {
namespace {

constexpr uint64_t FREE = 0;

/// The place that holds the fingerprint, or else the free one where it belongs.
uint64_t& place_of(std::span<uint64_t> table, uint64_t fingerprint) {
    size_t index = fingerprint % table.size();
    while (table[index] != FREE && table[index] != fingerprint) index = (index + 1) % table.size();
    return table[index];
}

}  // namespace

bool ReplayMemory::insert(const Bytes32& tag) {
    const uint64_t fingerprint = std::max<uint64_t>(TableHash{}(tag), FREE + 1);
    const std::scoped_lock guard(mutex_);
    if (place_of(current_, fingerprint) != FREE || place_of(previous_, fingerprint) != FREE) return false;

    if (current_count_ == generation_tags_) {
        previous_.swap(current_);
        std::ranges::fill(current_, FREE);
        current_count_ = 0;
    }
    place_of(current_, fingerprint) = fingerprint;
    ++current_count_;
    return true;
}

}  // namespace kov::net
